#pragma once

#include "canvas/ChartCanvas.h"
#include "model/StatusTexts.h"
#include "model/TestCtrl.h"

#include <vector>

// The reading display: the instrument pictures, the panel laid over their
// face and the panel's drawing, free of any toolkit so it can be checked
// against a recording canvas.

inline constexpr int kPanelWidth = 248;
inline constexpr int kFaceLeft = 24; // the face region's corner in both pictures
inline constexpr int kFaceTop = 31;
inline constexpr int kTileWidth = 30;
inline constexpr int kTileHeight = 38;

inline constexpr ChartColor kInkDisconnected = ChartRgb(100, 120, 60);
inline constexpr ChartColor kInkAutoRefreshOff = ChartRgb(60, 80, 60);
inline constexpr ChartColor kInkAutoRefreshOn = ChartRgb(0, 0, 0);
inline constexpr ChartColor kViolatedLimitText = ChartRgb(161, 212, 2);

struct PanelPicture
{
    int resource; // 327 wide picture, 328 square picture
    int width;
    int height;
};

// The panel as the model's table row lays it out.
int PanelHeightFor(int type);
PanelPicture PictureFor(int type);
int PanelBandCount(int type);
ChartColor PanelInk(bool connected, bool autoRefresh);
ChartFont PanelChartFont(PanelFont font);

// Horizontal offset of the panel in the display area once the picture is
// centred in `displayWidth`; `previous` stays when the picture does not fit.
int PanelXFor(int displayWidth, int pictureWidth, int previous);

struct PanelBand
{
    int top = 0;
    int bottom = 0;
    ChartRect value; // right/top
    ChartRect unit;  // right/bottom
    bool limitBox = false;
};
std::vector<PanelBand> PanelBands(int type);

struct PanelState
{
    int type = 0;
    bool connected = false;
    bool autoRefresh = true;
};

// Draws the readings over an image that already holds the face region.
void DrawPanel(ChartCanvas& canvas, const StatusTexts& s, const PanelState& state);

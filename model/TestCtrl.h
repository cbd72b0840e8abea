#pragma once

#include "model/DeviceStatus.h"
#include "model/TestParam.h"

#include <array>
#include <string_view>

// Description of one of the live panel's fonts; the live view turns these
// into real fonts, so the data model stays free of any GUI toolkit.
struct PanelFontStyle
{
    std::string_view face;
    int height;
    int width;
    int weight; // 1100 asks for the heaviest weight the face offers
};

enum PanelFont
{
    HeaderFont,
    LabelFont,
    LargeValueFont,
    MainUnitFont,
    UnitFont,
    ValueFont,
    PanelFontCount
};

const std::array<PanelFontStyle, PanelFontCount>& PanelFontStyles();

// What is known of the connected instrument. The device link writes into it;
// the views read it. It does no input or output itself.
class CTestCtrl
{
public:
    CTestCtrl();
    virtual ~CTestCtrl();
    CTestCtrl(const CTestCtrl&) = default;
    CTestCtrl& operator=(const CTestCtrl&) = default;

    TestParam SettingParam{};
    TestParam RecordParam{};
    DeviceStatus Status{};
    int StatusFresh = 0; // 1 once a status has been stored; never cleared

    // Stores a converted status and marks it fresh.
    void StoreStatus(const DeviceStatus& status);
};

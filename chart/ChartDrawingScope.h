#pragma once

#include "chart/ChartHost.h"

// One drawing pass on the host's image, ended however the pass returns.
class ChartDrawingScope
{
public:
    ChartDrawingScope(ChartHost* host, int width, int height)
        : m_host(host), m_canvas(host != nullptr ? host->BeginDrawing(width, height) : nullptr)
    {
    }
    ~ChartDrawingScope()
    {
        if (m_canvas != nullptr) {
            m_host->EndDrawing();
        }
    }
    ChartDrawingScope(const ChartDrawingScope&) = delete;
    ChartDrawingScope& operator=(const ChartDrawingScope&) = delete;
    ChartCanvas* Canvas() const { return m_canvas; }

private:
    ChartHost* m_host;
    ChartCanvas* m_canvas;
};

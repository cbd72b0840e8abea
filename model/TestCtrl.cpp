#include "model/TestCtrl.h"

const std::array<PanelFontSpec, PanelFontCount>& PanelFontSpecs()
{
    static constexpr std::array<PanelFontSpec, PanelFontCount> kSpecs{{
        {"Courier New", 14, 7, 800},
        {"Courier New", 18, 9, 400},
        {"Courier New", 60, 20, 700},
        {"Courier New", 36, 14, 1100},
        {"Courier New", 24, 10, 1100},
        {"Courier New", 50, 16, 1100},
    }};
    return kSpecs;
}

CTestCtrl::CTestCtrl() = default;
CTestCtrl::~CTestCtrl() = default;

void CTestCtrl::StoreStatus(const DeviceStatus& status)
{
    Status = status;
    StatusFresh = 1;
}

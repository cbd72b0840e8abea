/*
 * Supplies the fixed font descriptions of the live panel and the status store of CTestCtrl.
 * StoreStatus is the only code here that changes state.
 */
#include "model/TestCtrl.h"

const std::array<PanelFontStyle, PanelFontCount>& PanelFontStyles()
{
    // The rows follow the order of the PanelFont enum, so ValueFont is the last row.
    static constexpr std::array<PanelFontStyle, PanelFontCount> kStyles{{
        {"Courier New", 14, 7, 800},
        {"Courier New", 18, 9, 400},
        {"Courier New", 60, 20, 700},
        {"Courier New", 36, 14, 1100},
        {"Courier New", 24, 10, 1100},
        {"Courier New", 50, 16, 1100},
    }};
    return kStyles;
}

CTestCtrl::CTestCtrl() = default;
CTestCtrl::~CTestCtrl() = default;

void CTestCtrl::StoreStatus(const DeviceStatus& status)
{
    Status = status;
    StatusFresh = 1;
}

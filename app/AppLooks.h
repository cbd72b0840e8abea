#pragma once

#include "model/Texts.h"

// The application looks 210..218 as Qt styles and palettes.
struct AppLook
{
    int id;
    TextId name;
};

const AppLook* AppLooks(); // nine entries, ids 210..218
inline constexpr int kAppLookCount = 9;

// Applies the look to the whole application; unknown ids are ignored.
void ApplyAppLook(int id);

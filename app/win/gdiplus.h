// GDI+ for the window's files. Its headers use the min and max of windows.h, which the
// window's code keeps out (NOMINMAX) so that std::min and std::max work.
#pragma once

#include <windows.h>

#include <algorithm>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus

#include <gdiplus.h>

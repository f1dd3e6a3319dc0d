/*
 * Gives a view of the compiled-in icon pixels, or an empty icon.
 */
#include "window/window_icon.hpp"

#ifdef VT_HAVE_ICON_TABLE

namespace {
#include "window_icon_pixels.inc"
}  // namespace

IconPixels window_icon() { return {icon_size, icon_pixels}; }

#else

IconPixels window_icon() { return {}; }

#endif

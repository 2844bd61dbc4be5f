#pragma once

#include "treefile/size_text.h"

/// The units every view writes its byte counts in, on the screen, in tooltips and on paper:
/// SizeUnits::bytes (the default: every byte, with commas) or SizeUnits::binary (Options >
/// "Sizes in KB, MB, GB"). One value for the program, set by the frame from the user's settings
/// and when the item is chosen; the views read it each time they lay out, draw, print or answer
/// a tooltip, so an open view shows the new units at its next paint. Their drawing functions
/// take the units as a parameter. Touched only on the user-interface thread.
SizeUnits& shown_size_units();

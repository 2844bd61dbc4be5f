/*
 * Holds the one size units value, shared by reference.
 */
#include "views/common/shown_size_units.h"

SizeUnits& shown_size_units() {
    static SizeUnits units = SizeUnits::bytes;
    return units;
}

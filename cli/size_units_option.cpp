/*
 * Filters the size options out of the arguments in one pass, so a later option overrides an
 * earlier one and the other arguments keep their order.
 */
#include "cli/size_units_option.h"

#include <utility>

SizeUnits take_size_units(std::vector<std::string>& args) {
    SizeUnits units = SizeUnits::bytes;
    std::vector<std::string> rest;
    for (std::string& arg : args) {
        if (arg == "--human") {
            units = SizeUnits::binary;
        } else if (arg == "--si") {
            units = SizeUnits::si;
        } else {
            rest.push_back(std::move(arg));
        }
    }
    args = std::move(rest);
    return units;
}

/*
 * Supplies the defaults for a one-page printout: the title is cut by bytes, one character each in
 * code page 437, and the device context is borrowed and never deleted here.
 */
#include "platform/gui/printout.h"

namespace {
// The job title keeps at most 32 characters.
constexpr std::size_t title_capacity = 32;
} // namespace

Printout::Printout(std::string_view cp437_title)
    : title_(cp437_title.substr(0, std::min(cp437_title.size(), title_capacity))) {}

Printout::~Printout() = default;

void Printout::set_print_params(DeviceContext* device_context, Size size) {
    dc = device_context;
    page_size = size;
}

bool Printout::get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) {
    min_page = 1;
    max_page = 1;
    from_page = 1;
    to_page = 1;
    return false;
}

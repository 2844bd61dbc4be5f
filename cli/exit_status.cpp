/*
 * Turns an errno value into an I/O code and that code into an exit status; a code the switch does
 * not list counts as io_error.
 */
#include "cli/exit_status.h"

#include "platform/io_codes.h"

namespace exit_status {

int of_io_code(int code) {
    switch (code) {
    case io::ok:
        return done;
    case io::file_not_found:
    case io::path_not_found:
        return not_found;
    case io::access_denied:
        return permission_denied;
    case io::too_many_open_files:
    case io::not_enough_memory:
        return out_of_resources;
    default:
        return io_error;
    }
}

int of_errno(int error) {
    // Answered before the translation, so the status does not depend on which io code ENOMEM is
    // given.
    if (error == ENOMEM) {
        return out_of_resources;
    }
    return of_io_code(io::code_of_errno(error));
}

} // namespace exit_status

/*
 * Holds the program's single ScanHost, built on the first call.
 */
#include "scan/scan_host.h"

ScanHost& scan_host() {
    static ScanHost host;
    return host;
}

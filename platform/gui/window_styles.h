#pragma once

#include <cstdint>

/// Style bits, dialog results, notification codes and framework command numbers, with the
/// values the program's resources and windows are written in (the ones they use).

// Window styles.
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_VSCROLL = 0x00200000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;

// Dialog styles.
constexpr std::uint32_t DS_MODALFRAME = 0x0080;

// Static control styles.
constexpr std::uint32_t SS_LEFT = 0x0;
constexpr std::uint32_t SS_CENTER = 0x1;
constexpr std::uint32_t SS_RIGHT = 0x2;
constexpr std::uint32_t SS_ICON = 0x3;

// Button styles.
constexpr std::uint32_t BS_PUSHBUTTON = 0x0;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x1;

// List box styles.
constexpr std::uint32_t LBS_NOTIFY = 0x0001;
constexpr std::uint32_t LBS_OWNERDRAWFIXED = 0x0010;
constexpr std::uint32_t LBS_HASSTRINGS = 0x0040;

// Shade control styles (the "BorShade" class).
constexpr std::uint32_t BSS_GROUP = 1; ///< recessed group box
constexpr std::uint32_t BSS_HDIP = 2;  ///< horizontal dip line
constexpr std::uint32_t BSS_VDIP = 3;  ///< vertical dip line

// Dialog results and standard control ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Notification codes carried with a control's command.
constexpr int BN_CLICKED = 0;
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;

// Owner drawing.
constexpr int ODA_DRAWENTIRE = 0x0001;
constexpr int ODA_SELECT = 0x0002;
constexpr int ODA_FOCUS = 0x0004;
constexpr int ODS_SELECTED = 0x0001;
constexpr int ODS_FOCUS = 0x0010;

// List box results.
constexpr int LB_ERR = -1;

// The MDI frame's own commands.
constexpr int CM_ARRANGEICONS = 24335;
constexpr int CM_TILECHILDREN = 24336;
constexpr int CM_CASCADECHILDREN = 24337;
constexpr int CM_CLOSECHILDREN = 24338;

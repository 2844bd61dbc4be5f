// Each view opened and closed 1,000 times through the frame's command: the heap and the
// number of widgets must not grow once the first rounds have warmed Qt's caches. The sanitizer
// build adds LeakSanitizer's check of everything still allocated at exit.
#include "shell_fixture.h"

#include <QApplication>
#include <QPixmapCache>
#include <QWidget>

#include <gtest/gtest.h>

#include <malloc.h>
#include <ostream>

#if defined(__SANITIZE_ADDRESS__)
#define BRIM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRIM_ASAN 1
#endif
#endif
#ifdef BRIM_ASAN
// The sanitizer run time's count of bytes in use (its allocator replaces malloc's).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

size_t heap_in_use() {
#ifdef BRIM_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

struct View {
    const char* name;
    int command;
};

void PrintTo(const View& view, std::ostream* out) {
    *out << view.name;
}

class ViewLoop : public ::testing::TestWithParam<View> {};

TEST_P(ViewLoop, OpeningAndClosingAThousandTimesDoesNotGrow) {
    // Qt keeps the pixmaps of icons and styled controls in its pixmap cache, up to 10 MiB, under
    // a new key for every window: that is Qt's bounded cache, not growth, so it is switched off.
    QPixmapCache::setCacheLimit(0);
    ShellFixture shell;
    shell.drive_c().make_file("DOS/COMMAND.COM", 54619);
    shell.drive_c().make_file("WINDOWS/SYSTEM/USER.EXE", 264016);
    shell.drive_c().make_file("WINDOWS/TEMP/~WRI0001.TMP", 2048);
    MainFrame* frame = shell.frame();
    constexpr int rounds = 1000;
    constexpr int warm_rounds = 100;

    size_t warm_heap = 0;
    qsizetype warm_widgets = 0;
    for (int round = 1; round <= rounds; ++round) {
        {
            OpenView view(frame, GetParam().command);
            ASSERT_EQ(frame->mdi_children().size(), 1u) << "round " << round;
        }
        ASSERT_TRUE(frame->mdi_children().empty()) << "round " << round;
        if (round == warm_rounds) {
            warm_heap = heap_in_use();
            warm_widgets = QApplication::allWidgets().size();
        }
    }
    const size_t heap = heap_in_use();
    EXPECT_EQ(QApplication::allWidgets().size(), warm_widgets);
    // 256 KiB over 900 openings is under 300 bytes each: a window or a table left behind shows,
    // while the raster engine's helper threads coming and going do not.
    EXPECT_LT(heap, warm_heap + 256 * 1024) << "heap grew from " << warm_heap << " to " << heap
                                            << " bytes over " << rounds - warm_rounds << " rounds";
}

INSTANTIATE_TEST_SUITE_P(Views, ViewLoop,
                         ::testing::Values(View{"TreeMap", 1023}, View{"PieChart", 1024},
                                           View{"CumulativePieChart", 1025}, View{"BarGraph", 1021},
                                           View{"DiskGauges", 1022}, View{"SpaceMap", 1045}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The help file: its index topic exists, every link of the document lands on a topic, and every
// command of the menu and the ribbon has a topic that the index links to.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace {

std::string help_text() {
    std::ifstream in(std::string(BRIM_TEST_DATA) + "/../../resources/BRVW.HLP");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> matches(const std::string& text, const std::regex& re) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.insert((*it)[1]);
    return found;
}

} // namespace

TEST(ShellHelpFile, IndexLinksReachATopicForEveryCommand) {
    const std::string text = help_text();
    ASSERT_FALSE(text.empty()) << "BRVW.HLP not found";
    const std::set<std::string> anchors = matches(text, std::regex(R"(<a name="([^"]+)\")"));
    const std::set<std::string> links = matches(text, std::regex(R"(<a href="#([^"]+)\")"));
    EXPECT_TRUE(anchors.count("index"));
    for (const std::string& l : links)
        EXPECT_TRUE(anchors.count(l)) << "link to a missing topic: " << l;

    // the index part is everything before the first rule
    const std::string index = text.substr(0, text.find("<hr>"));
    for (const char* command :
         {"Pie Chart", "Cum. Pie Chart", "Tree Map", "Regen Tree", "Bar Graph", "Disk Gauges",
          "Print", "Help", "Select Drive", "Print Setup", "Exit", "Cascade", "Tile",
          "Arrange Icons", "Close all", "Help Index", "About", "Tree File on the Drive"})
        EXPECT_NE(index.find(std::string(">") + command + "</a>"), std::string::npos) << command;
    for (const std::string& a : anchors)
        EXPECT_TRUE(a == "index" || links.count(a)) << "topic not reachable: " << a;
}

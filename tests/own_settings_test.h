#pragma once

#include "temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>

// A test whose user settings (QSettings "brimview") and scan database lie in a directory of its
// own, so that what the frame remembers never reaches the user's, and one test's choices never
// reach the next. Fixtures that need more override SetUp and TearDown and call these first.
class OwnSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // <location>/brimview/brimview.conf
        given_location = QFileInfo(QSettings("brimview", "brimview").fileName()).dir().path();
        given_location = QFileInfo(given_location).dir().path();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(settings_dir.path()));
        setenv("BRIMVIEW_DB", (settings_dir / "scans.sqlite").c_str(), 1);
    }
    void TearDown() override {
        QSettings("brimview", "brimview").clear();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, given_location);
        unsetenv("BRIMVIEW_DB");
    }

    TempDir settings_dir;
    QString given_location;
};

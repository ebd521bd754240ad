// What the utility window tests share: one application object, the engine's
// plan store, every dialog answered by the test hooks, and pictures of the
// windows where KRV_SCREENSHOTS points.
#pragma once
#include "shell/dialoghooks.h"

#include "navengine.h"
#include "testsupport.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLocale>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>

// Colours in test messages.
inline void PrintTo(const QColor& c, std::ostream* os) { *os << c.name().toStdString(); }

namespace utiltest {

inline void needApp() {
    static int argc = 1;
    static char name[] = "test_utilities";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

class UtilTest : public testing::Test {
protected:
    void SetUp() override {
        needApp();
        static const bool ready = [] {
            PlanCreate();
            return true;
        }();
        (void)ready;
        PlanClear();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Each test starts without chart colours of an earlier one.
        std::filesystem::remove(krvtest::settingsDir() / "COMPASS.INI");
        std::filesystem::remove(krvtest::settingsDir() / "KORVANE.INI");
        boxes = std::make_unique<DialogRecorder>();
    }
    void TearDown() override {
        boxes.reset();
        PlanClear();
    }

    // Saves IMAGE as NAME in the KRV_SCREENSHOTS folder, when one is named.
    static void keepPicture(const QImage& image, const QString& name) {
        if (const char* shots = std::getenv("KRV_SCREENSHOTS")) {
            ASSERT_TRUE(image.save(QString(shots) + "/" + name)) << name.toStdString();
        }
    }
    static void keepPicture(QWidget& w, const QString& name) { keepPicture(w.grab().toImage(), name); }

    std::unique_ptr<DialogRecorder> boxes;
};

}  // namespace utiltest

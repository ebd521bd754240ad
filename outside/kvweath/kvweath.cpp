// KVWEATH: the default weather module. ProcessWeather shows a dialog over
// the block it is handed (kvweather.h); OK writes the set-up into the block
// and answers 1, Cancel leaves the block alone and answers 0. A block
// without the "KVW1" magic opens with mild default weather.
#include "kvweather.h"
#include "navengine.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include <cstring>

namespace {

// The range is set before the value, so the value is clamped to LO..HI rather than to the spin
// box's default range.
QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int value, const char* suffix) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setSuffix(suffix);
    return s;
}

}  // namespace

// BLOCK must hold at least a KvWeatherBlock. It is copied into a local and written back only on
// OK. Without a running QApplication no dialog can be shown, so 0 is returned.
extern "C" KRV_API int KRV_STDCALL ProcessWeather(uint8_t* block) {
    if (!block || !QApplication::instance()) return 0;
    KvWeatherBlock w;
    std::memcpy(&w, block, sizeof w);
    // Fields not set in this branch, such as gust, start at zero.
    if (!IsKvWeather(w)) {
        std::memset(&w, 0, sizeof w);
        std::memcpy(w.magic, "KVW1", 4);
        w.windDir = 270;
        w.windSpeed = 10;
        w.visibility = 10;
        w.cloudCover = 1;
        w.cloudBase = 3000;
        w.temperature = 15;
        w.pressure = 1013;
    }
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName("TfrmKvWeather");
    dlg.setWindowTitle("Weather set-up");
    auto* form = new QFormLayout(&dlg);
    auto* windDir = spin(&dlg, "spnWindDir", 0, 360, w.windDir, "°");
    auto* windSpeed = spin(&dlg, "spnWindSpeed", 0, 200, w.windSpeed, " kts");
    auto* gust = spin(&dlg, "spnGust", 0, 100, w.gust, " kts");
    auto* visibility = spin(&dlg, "spnVisibility", 0, 100, w.visibility, " sm");
    auto* cover = new QComboBox(&dlg);
    cover->setObjectName("cmbCloudCover");
    for (const char* word : kKvCloudWords) cover->addItem(QString(word).toLower());
    // The combo entries follow kKvCloudWords in order, so the stored cover is an index into it;
    // values outside 0..4 open as the first entry.
    cover->setCurrentIndex(w.cloudCover >= 0 && w.cloudCover <= 4 ? w.cloudCover : 0);
    auto* base = spin(&dlg, "spnCloudBase", 0, 60000, w.cloudBase, " ft");
    base->setSingleStep(100);
    auto* temperature = spin(&dlg, "spnTemperature", -60, 60, w.temperature, " °C");
    auto* pressure = spin(&dlg, "spnPressure", 900, 1100, w.pressure, " hPa");
    form->addRow("Wind from", windDir);
    form->addRow("Wind speed", windSpeed);
    form->addRow("Gusts above wind", gust);
    form->addRow("Visibility", visibility);
    form->addRow("Clouds", cover);
    form->addRow("Cloud base", base);
    form->addRow("Temperature", temperature);
    form->addRow("Pressure (sea level)", pressure);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Cancel returns before anything is written, so BLOCK stays exactly as it came in.
    if (dlg.exec() != QDialog::Accepted) return 0;
    w.windDir = windDir->value();
    w.windSpeed = windSpeed->value();
    w.gust = gust->value();
    w.visibility = visibility->value();
    w.cloudCover = cover->currentIndex();
    w.cloudBase = base->value();
    w.temperature = temperature->value();
    w.pressure = pressure->value();
    // The whole struct is written back, magic included, so the next call opens with these values.
    std::memcpy(block, &w, sizeof w);
    return 1;
}

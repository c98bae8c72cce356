/*
 * Chooses the interface scale at startup and applies it in two steps. Before the application
 * object exists, applyInterfaceScale() reads the stored percentage, lets decideInterfaceScale()
 * settle the outcome without side effects, then carries out its writes. A font share and a log
 * note wait in file-level variables until applyInterfaceFontScale() uses them.
 */
#include "app/interface_scale.h"

#include "settings/startup_facts.h"

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {
// Settled before the application object exists, used once it does.
int fontPercent = 100;
QString scaleNote;
} // namespace

int suggestedScalePercent(const platform::ScreenMetrics& screen) {
    const double factor = screen.dpi > 0 ? screen.dpi / 96.0 : 1.0;
    const int width = int(screen.widthPx / factor);
    const int height = int(screen.heightPx / factor);
    int suggested = 100;
    if (width > 0 && height > 0) {
        // The tighter side decides, and floor keeps the result from exceeding the fit. For
        // 1920x1080 at 120 dpi the logical size is 1536x864, the ratios are 0.90 and 0.83, and
        // 0.83 gives 16 steps of 5, so 80.
        const double fit = std::min(height / 960.0, width / 1840.0);
        if (fit < 1.0)
            suggested = std::clamp(int(std::floor(fit * 20.0)) * 5, 50, 100);
    }
    return suggested;
}

InterfaceScaleDecision decideInterfaceScale(const platform::ScreenMetrics& screen, int storedValue,
                                            const std::optional<QByteArray>& environment) {
    InterfaceScaleDecision d;
    d.suggestedPercent = suggestedScalePercent(screen);
    int value = storedValue;
    // With nothing stored, the suggestion is saved for later runs, even when the environment
    // decides this one.
    if (value < 1) {
        d.storeValue = d.suggestedPercent;
        value = d.suggestedPercent;
    }
    // Limits only what is applied: a stored 300 runs as 200 and stays 300 in the store.
    const int stored = std::clamp(value, 50, 200);
    if (environment) {
        bool ok = false;
        const double v = environment->trimmed().toDouble(&ok);
        // "1.25" gives 125, without the 50 to 200 limit. Text that is no number, zero, negative or
        // infinite falls back to the stored scale.
        d.runningPercent = ok && v > 0 && std::isfinite(v) ? int(std::lround(v * 100.0)) : stored;
        d.note = QStringLiteral("interface scale %1 % from QT_SCALE_FACTOR, left as it is")
                     .arg(d.runningPercent);
    } else if (stored < kSmallestDeviceScalePercent) {
        d.runningPercent = stored;
        d.fontPercent = stored;
        d.note = QStringLiteral("interface scale %1 %: drawn with fonts at %1 % and a device factor "
                                "of %2, the smallest at which popups and dialogs draw whole here")
                     .arg(stored)
                     .arg(kSmallestDeviceScalePercent / 100.0, 0, 'f', 2);
    } else {
        // 100 needs no variable; 125 becomes "1.2500".
        if (stored != 100)
            d.setEnvironment = QByteArray::number(stored / 100.0, 'f', 4);
        d.runningPercent = stored;
        d.note = QStringLiteral("interface scale %1 % as a device factor").arg(stored);
    }
    return d;
}

void applyInterfaceScale(const platform::ScreenMetrics& screen) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                    QStringLiteral("Vesk Paint"));
    const QString key = QStringLiteral("interface/scalePercent");
    const int storedValue = store.value(key, 0).toInt();
    std::optional<QByteArray> environment;
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        environment = qgetenv("QT_SCALE_FACTOR");
    const InterfaceScaleDecision d = decideInterfaceScale(screen, storedValue, environment);
    if (d.storeValue) {
        store.setValue(key, *d.storeValue);
        store.sync();
    }
    // Qt reads this variable while the application object is being constructed, so setting it
    // later would have no effect.
    if (d.setEnvironment)
        qputenv("QT_SCALE_FACTOR", *d.setEnvironment);
    startupFacts().suggestedScalePercent = d.suggestedPercent;
    startupFacts().runningScalePercent = d.runningPercent;
    fontPercent = d.fontPercent;
    scaleNote = d.note + QStringLiteral(" (suggested %1 %)").arg(d.suggestedPercent);
}

void applyInterfaceFontScale() {
    if (fontPercent != 100) {
        QFont font = QApplication::font();
        // A QFont sized in pixels reports a point size of -1, hence the second branch. Scaling
        // starts from the current font, so a second call would shrink it again: 10 pt at 80 %
        // becomes 8, then 6.4.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * fontPercent / 100.0);
        else if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * fontPercent / 100.0))));
        QApplication::setFont(font);
    }
    if (!scaleNote.isEmpty())
        qInfo().noquote() << "[Scale]" << scaleNote;
}

void applyInterfaceScale() {
    applyInterfaceScale(platform::queryScreenMetrics());
}

} // namespace vesk

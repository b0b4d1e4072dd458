// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/ini_document.h"

#include <QLocale>
#include <QString>

namespace quarvel {

struct Settings;
struct EnergyCalibration;

// Channel counts of a histogram. The dialog offers 256 * 2^index for index 0
// to 4; a count read from a spectrum file may be any other usable count.
inline constexpr int MinChanNum = 2;
inline constexpr int MaxChanNum = 65536;
inline constexpr int ChannelChoices = 5;
int channelCountOf(int index);
// The choice nearest to a count on a log scale, within 0..4.
int channelIndexOf(int chanNum);

// The readers fill every value they cover: a missing or unreadable value, and
// one out of its range, takes its default, never the value it had before.
// Floating-point values use the decimal separator of `locale`.

// Window placement and state, the measurement integers, the channel count,
// the redraw interval, the calibration, the axis limits and the noise model.
// The caller applies placement and axes to the window and clears the baseline
// term of the detector model.
void LoadSession(const IniDocument& ini, Settings& s, int& chanNum, EnergyCalibration& cal,
                 const QLocale& locale = QLocale());
// The values behind the settings dialog's controls, and the channel count again.
void LoadDialogSettings(const IniDocument& ini, Settings& s, int& chanNum);
// The channel count alone, as the settings files carry it (1024 when missing).
int ReadChanNum(const IniDocument& ini);
// Every key, in the files' order, set on `base` so that other lines survive.
IniDocument WriteSettings(IniDocument base, const Settings& s, int chanNum,
                          const EnergyCalibration& cal, const QLocale& locale = QLocale());

// Where the two settings files live and how they are read and written. Each
// call opens its file, does its work and closes it again.
class SettingsStore {
public:
    // The folder must end with a separator, or be empty for the working directory.
    explicit SettingsStore(QString folder, QLocale locale = QLocale());

    // $XDG_CONFIG_HOME (or ~/.config) plus "Quarvel/", created when missing.
    static QString FindSettingsFolder();
    // The same below a given configuration folder. When the subfolder can
    // neither be found nor created the configuration folder itself is used;
    // with no configuration folder at all, the working directory.
    static QString FindSettingsFolder(const QString& configHome);

    const QString& folder() const { return folder_; }
    const QLocale& locale() const { return locale_; }
    QString lastSessionPath() const { return folder_ + QStringLiteral("quarvel.lastsession"); }
    QString defaultsPath() const { return folder_ + QStringLiteral("quarvel.defaults"); }

    void LoadSession(const QString& path, Settings& s, int& chanNum, EnergyCalibration& cal) const;
    void LoadDialogSettings(const QString& path, Settings& s, int& chanNum) const;
    int ReadChanNum(const QString& path) const;
    // Writes the whole file or leaves the previous one as it was. Nothing is
    // reported to the user; the result is for callers that care.
    bool SaveSettings(const QString& path, const Settings& s, int chanNum,
                      const EnergyCalibration& cal) const;

private:
    QString folder_;
    QLocale locale_;
};

} // namespace quarvel

// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quarvel {

class Prompts;
class TForm1;

// File/Export Spectrum...: the curves as IAEA SPE (one curve, chosen when
// there are several) or CSV, for other programs.
class SpectrumExportController {
public:
    SpectrumExportController(TForm1& form, Prompts& prompts);

    void mnExportSpectrumClick();

private:
    TForm1& form_;
    Prompts& prompts_;
};

} // namespace quarvel

// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quarvel {

class Prompts;
class TForm1;
class TFormAve;
class TFormMath;

// The commands that derive a new curve from the table: the spectrum
// calculator, averaging and the detector response curve. Each does nothing
// while a chart tool waits for clicks.
class CurveToolsController {
public:
    CurveToolsController(TForm1& form, Prompts& prompts);
    ~CurveToolsController();
    CurveToolsController(const CurveToolsController&) = delete;
    CurveToolsController& operator=(const CurveToolsController&) = delete;

    void sbMathClick();
    void mnAveragingClick();
    void mnDetResponseClick();

    TFormMath* FormMath = nullptr;
    TFormAve* FormAve = nullptr;

private:
    TForm1& form_;
    Prompts& prompts_;
};

} // namespace quarvel

#pragma once

#include <QMainWindow>

#include <memory>

namespace quarvel {

class ChartView;
class CurveStore;
class Prompts;
struct EnergyCalibration;
struct Settings;

// The main window.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    TForm1(Prompts& prompts, QWidget* parent = nullptr);
    ~TForm1() override;

private:
    Prompts& prompts_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<EnergyCalibration> calibration_;
    std::unique_ptr<CurveStore> store_;
    ChartView* Chart1 = nullptr;
};

} // namespace quarvel

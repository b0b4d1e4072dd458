#include "app/mca_main.h"

#include "analysis/calibration.h"
#include "display/chart_view.h"
#include "settings/settings.h"
#include "spectra/curve_store.h"

namespace quarvel {

TForm1::TForm1(Prompts& prompts, QWidget* parent)
    : QMainWindow(parent),
      prompts_(prompts),
      settings_(std::make_unique<Settings>()),
      calibration_(std::make_unique<EnergyCalibration>()),
      store_(std::make_unique<CurveStore>(prompts_, *settings_, *calibration_))
{
    Chart1 = new ChartView(*store_, this);
    setCentralWidget(Chart1);
    setWindowTitle(QStringLiteral("Quarvel     "));
}

TForm1::~TForm1() = default;

} // namespace quarvel

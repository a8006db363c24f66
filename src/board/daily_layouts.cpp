// Apart from the rule itself, so that code dealing from layouts it has in hand (the browser's
// copy, a probe) needs no file or XML reading.
#include "board/daily_deal.h"

namespace jade {

DailyLayouts LoadDailyLayouts(const std::filesystem::path& assets) {
  DailyLayouts out;
  for (int i = 0; i < kDailyLayoutCount; ++i) {
    const std::filesystem::path file = assets / "Shapes" / ("Shape" + std::to_string(i) + ".xml");
    LayoutReadResult r = ReadLayoutFile(file);
    if (!r) {
      out.layouts.clear();
      out.error = file.string() + ": " + r.error;
      return out;
    }
    out.layouts.push_back(std::move(*r.layout));
  }
  return out;
}

}  // namespace jade

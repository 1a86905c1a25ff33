// The clock: date stamp and time of day.
#include "io/clock.h"

#include <chrono>
#include <ctime>

#include "core/run_record.h"
#include "io/layout.h"

namespace {

struct ClockReading {
    int year, month, day, hour, minute, second, hundredths;
};

// The local date and time of day, to hundredths of a second.
ClockReading read_clock() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto centis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(centis)};
}

}  // namespace

// Fills the 20-character stamp " yy/mm/dd  hh.mm.ss ".
void ZZZDAT(std::string& stamp) {
    const ClockReading c = read_clock();
    stamp = format_internal(20, "(1X,I2.2,2('/',I2.2),2X,I2.2,2('.',I2.2),1X)",
                            {c.year % 100, c.month, c.day, c.hour, c.minute, c.second});
}

// Seconds since midnight: whole seconds in integer arithmetic, then the hundredths.
void ZZZSEC(double& seconds) {
    const ClockReading c = read_clock();
    const long whole = 3600L * c.hour + 60L * c.minute + c.second;
    seconds = static_cast<double>(whole) + c.hundredths / 100.0;
}

double run_elapsed_seconds() {
    double now = 0.0;
    ZZZSEC(now);
    return now - RUN.start_time;
}

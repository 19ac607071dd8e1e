// The response of a force-balance accelerometer and its digitizer: a
// second-order low-pass sensor (m/s**2 to V) and a gain-only digitizer (V to
// count), normalised inside the sensor's flat band.
#include <cmath>

#include "v0seed/stationxml.h"

namespace v0seed {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool positive(double v) {
  return std::isfinite(v) && v > 0.0;
}

}  // namespace

std::vector<std::complex<double>> accelerometer_poles(double natural_frequency, double damping) {
  if (!positive(natural_frequency) || !positive(damping)) return {};
  const double w0 = 2.0 * kPi * natural_frequency;
  const double re = -damping * w0;
  if (damping < 1.0) {
    const double im = w0 * std::sqrt(1.0 - damping * damping);
    return {{re, im}, {re, -im}};
  }
  // Critically damped or overdamped: two real poles (a double pole at h = 1).
  const double spread = w0 * std::sqrt(damping * damping - 1.0);
  return {{re + spread, 0.0}, {re - spread, 0.0}};
}

double normalization_factor(const std::vector<std::complex<double>>& poles, double frequency) {
  const std::complex<double> s(0.0, 2.0 * kPi * frequency);
  std::complex<double> product(1.0, 0.0);
  for (const auto& p : poles) product *= s - p;
  return std::abs(product);
}

double normalization_frequency(double natural_frequency, double sample_rate) {
  double f = 1.0;
  if (positive(natural_frequency) && natural_frequency / 10.0 < f) f = natural_frequency / 10.0;
  if (positive(sample_rate) && sample_rate / 4.0 < f) f = sample_rate / 4.0;
  return f;
}

double sensor_gain(double volts_per_g, double gain) {
  return volts_per_g * gain / kStandardGravity;
}

double digitizer_gain(double lsb_microvolts) {
  return 1e6 / lsb_microvolts;
}

AccelerometerResponse accelerometer_response(double natural_frequency, double damping,
                                             double volts_per_g, double gain, double lsb_microvolts,
                                             double sample_rate) {
  AccelerometerResponse r;
  r.poles = accelerometer_poles(natural_frequency, damping);
  // Without poles the sensor is flat: the natural frequency plays no part.
  r.normalization_frequency =
      normalization_frequency(r.poles.empty() ? 0.0 : natural_frequency, sample_rate);
  r.normalization_factor = normalization_factor(r.poles, r.normalization_frequency);
  r.sensor_gain = sensor_gain(volts_per_g, gain);
  r.digitizer_gain = digitizer_gain(lsb_microvolts);
  r.sample_rate = sample_rate;
  return r;
}

}  // namespace v0seed

// The accelerometer's response as pure functions: poles that solve the
// sensor's equation of motion, the factor that normalises its amplitude, the
// frequency it is normalised at, and the stage gains.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "v0seed/stationxml.h"

// The library under test.
using namespace v0seed;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Poles of s^2 + 2 h w0 s + w0^2, the transfer function's denominator:
// conjugate below critical damping, real at and above it, fastest last.
TEST(AccelerometerPoles, SolveTheSecondOrderEquation) {
  const struct {
    double fn, h;
    bool complex_pair;
  } cases[] = {{100.0, 0.7, true}, {900.091237, 0.707107, true}, {50.0, 0.05, true},
               {20.0, 1.0, false}, {20.0, 1.5, false},           {0.5, 0.9999, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fn " << c.fn << " h " << c.h);
    const auto poles = accelerometer_poles(c.fn, c.h);
    ASSERT_EQ(poles.size(), 2u);
    const double w0 = 2 * kPi * c.fn;
    for (const auto& p : poles) {
      const std::complex<double> residual = p * p + 2 * c.h * w0 * p + w0 * w0;
      EXPECT_LT(std::abs(residual), 1e-9 * w0 * w0);
      EXPECT_LT(p.real(), 0.0) << "a stable sensor";
    }
    if (c.complex_pair) {
      EXPECT_GT(poles[0].imag(), 0.0);
      EXPECT_EQ(poles[1], std::conj(poles[0]));
    } else {
      EXPECT_EQ(poles[0].imag(), 0.0);
      EXPECT_EQ(poles[1].imag(), 0.0);
      EXPECT_GE(poles[0].real(), poles[1].real());
      // Their product is w0^2 and their sum -2 h w0.
      EXPECT_NEAR(poles[0].real() * poles[1].real(), w0 * w0, 1e-9 * w0 * w0);
      EXPECT_NEAR(poles[0].real() + poles[1].real(), -2 * c.h * w0, 1e-9 * w0);
    }
  }
}

TEST(AccelerometerPoles, NoneWithoutAUsableFrequencyOrDamping) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double fn, h;
  } cases[] = {{0.0, 0.7}, {-999.0, 0.7}, {100.0, 0.0}, {100.0, -999.0},
               {nan, 0.7}, {100.0, nan},  {inf, 0.7}};
  for (const auto& c : cases) {
    EXPECT_TRUE(accelerometer_poles(c.fn, c.h).empty()) << c.fn << " " << c.h;
  }
}

// A0 makes the amplitude of the two-pole low-pass 1 at f0:
// |H(iw)| = 1 / sqrt((w0^2 - w^2)^2 + (2 h w0 w)^2).
TEST(NormalizationFactor, MakesTheAmplitudeOneAtTheNormalizationFrequency) {
  const struct {
    double fn, h, f0;
  } cases[] = {{100.0, 0.7, 1.0}, {900.091237, 0.707107, 1.0}, {20.0, 1.5, 0.25}, {5.0, 0.2, 0.5}};
  for (const auto& c : cases) {
    const double w0 = 2 * kPi * c.fn;
    const double w = 2 * kPi * c.f0;
    const double amplitude =
        1.0 / std::sqrt(std::pow(w0 * w0 - w * w, 2) + std::pow(2 * c.h * w0 * w, 2));
    const double a0 = normalization_factor(accelerometer_poles(c.fn, c.h), c.f0);
    EXPECT_NEAR(a0 * amplitude, 1.0, 1e-12) << c.fn << " " << c.h << " " << c.f0;
  }
  EXPECT_EQ(normalization_factor({}, 1.0), 1.0);
}

// 1 Hz, inside the flat band, unless the sensor or the sampling is too slow.
TEST(NormalizationFrequency, OneHertzWellBelowTheNaturalFrequencyAndNyquist) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double fn, rate, f0;
  } cases[] = {{100.0, 200.0, 1.0}, {900.0, 200.0, 1.0},  {10.0, 200.0, 1.0},
               {5.0, 200.0, 0.5},   {100.0, 2.0, 0.5},    {100.0, 1.0, 0.25},
               {0.0, 200.0, 1.0},   {-999.0, 200.0, 1.0}, {nan, 0.0, 1.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(normalization_frequency(c.fn, c.rate), c.f0) << c.fn << " " << c.rate;
  }
}

// The stage gains of NCC031's HNE: 3.3333 V/g with gain 1, and 1.324547 uV per count.
TEST(StageGains, VoltsPerGAndMicrovoltsPerCount) {
  EXPECT_DOUBLE_EQ(sensor_gain(3.3333, 1.0), 3.3333 / 9.80665);
  EXPECT_DOUBLE_EQ(sensor_gain(1.25, 2.0), 2.5 / 9.80665);
  EXPECT_DOUBLE_EQ(digitizer_gain(1.324547), 1e6 / 1.324547);
  const AccelerometerResponse r = accelerometer_response(100.0, 0.7, 3.3333, 1.0, 1.324547, 200);
  EXPECT_NEAR(r.sensitivity(), 256617.5, 0.1);
  EXPECT_EQ(r.normalization_frequency, 1.0);
  EXPECT_EQ(r.sample_rate, 200.0);
  EXPECT_EQ(r.poles.size(), 2u);
}

// Without poles the sensor is flat: A0 is 1 and the natural frequency plays
// no part in the choice of the normalization frequency.
TEST(StageGains, SensorWithoutPolesIsFlat) {
  const AccelerometerResponse r = accelerometer_response(2.0, -999.0, 2.5, 1.0, 0.5, 100);
  EXPECT_TRUE(r.poles.empty());
  EXPECT_EQ(r.normalization_factor, 1.0);
  EXPECT_EQ(r.normalization_frequency, 1.0);
  EXPECT_DOUBLE_EQ(r.sensitivity(), 2.5 / 9.80665 * 2e6);
}

}  // namespace

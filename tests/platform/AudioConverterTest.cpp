/*
 * Checks that platform::AudioConverter turns float capture buffers at any rate and channel count
 * into 16-bit mono at 16 kHz. Each clip is cut into buffers by testenv::tapBuffers and fed in
 * order through one converter, which appends to one output vector; the output is judged by its
 * length, its zero crossings and its RMS level.
 */
#include "SpokenAudio.h"

#include "platform/AudioConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using platform::AudioConverter;

// Produces rate * seconds samples, so one second at 48 kHz gives 48000; the peak is amplitude, so
// the RMS is amplitude / sqrt(2).
testenv::AudioClip tone(double rate, double hz, double amplitude = 0.5, double seconds = 1)
{
    testenv::AudioClip clip{rate, {}};
    for (size_t i = 0; i < size_t(rate * seconds); ++i)
        clip.samples.push_back(float(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
    return clip;
}

std::vector<int16_t> convert(const testenv::AudioClip& clip, int channels)
{
    AudioConverter converter;
    std::vector<int16_t> out;
    for (const auto& buffer : testenv::tapBuffers(clip, channels))
        converter.convert(buffer, out);
    return out;
}

// RMS as a fraction of full scale over the samples from index from onward; the tests pass 200 to
// leave the first samples out.
double rms(const std::vector<int16_t>& s, size_t from = 0)
{
    double sum = 0;
    for (size_t i = from; i < s.size(); ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(s.size() - from)) / 32768.0;
}

// A tone of f Hz changes sign about 2f times a second, so one second of 440 Hz gives about 880
// crossings.
int zeroCrossings(const std::vector<int16_t>& s)
{
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i)
        n += (s[i - 1] < 0) != (s[i] < 0);
    return n;
}

struct RateCase {
    const char* name;
    double rate;
    int channels;
};

class ConverterRateTest : public testing::TestWithParam<RateCase> {};

// One second of a 440 Hz tone comes out as one second at 16 kHz, with its
// pitch and loudness.
TEST_P(ConverterRateTest, KeepsPitchAndLoudness)
{
    // Expects 16000 samples within 64, 880 crossings within 4, and an RMS of 0.5 / sqrt(2), about
    // 0.354, within 0.01.
    const auto out = convert(tone(GetParam().rate, 440), GetParam().channels);
    EXPECT_NEAR(double(out.size()), 16000, 64);
    EXPECT_NEAR(zeroCrossings(out), 880, 4);
    EXPECT_NEAR(rms(out, 200), 0.5 / std::sqrt(2.0), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Converter, ConverterRateTest,
    testing::Values(RateCase{"Mono16k", 16000, 1}, RateCase{"Stereo48k", 48000, 2}, RateCase{"Mono44k1", 44100, 1},
        RateCase{"Espeak22k05", 22050, 1}, RateCase{"Mono8k", 8000, 1}, RateCase{"Six96k", 96000, 6}),
    [](const testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

TEST(Converter, SixteenKilohertzMonoPassesUnchanged)
{
    const testenv::AudioClip clip{16000, {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f}};
    // Scaling is by 32768 with symmetric clipping: 0.5 gives 16384, and 1.0 and -1.0 give 32767
    // and -32767, never -32768.
    EXPECT_EQ(convert(clip, 1), (std::vector<int16_t>{0, 16384, -16384, 32767, -32767, 8192}));
}

// The bar is a hundredth of the unfiltered tone's RMS, about 0.0035 of full scale.
TEST(Converter, TonesAboveTheNewNyquistRateAreFilteredOut)
{
    // 12 kHz would fold back to 4 kHz, right in the speech band.
    EXPECT_LT(rms(convert(tone(48000, 12000), 2), 200), 0.5 / std::sqrt(2.0) / 100);
}

TEST(Converter, BrokenSamplesAreSilenceAndLoudOnesClip)
{
    const testenv::AudioClip clip{16000, {NAN, INFINITY, -INFINITY, 2.0f, -3.0f}};
    // NaN and both infinities become 0, while 2.0 and -3.0 clip to the same limits as 1.0 and
    // -1.0.
    EXPECT_EQ(convert(clip, 1), (std::vector<int16_t>{0, 0, 0, 32767, -32767}));
    const auto resampled = convert(testenv::AudioClip{48000, std::vector<float>(4800, NAN)}, 2);
    EXPECT_FALSE(resampled.empty());
    EXPECT_EQ(rms(resampled), 0);
}

TEST(Converter, BuffersWithoutSamplesOrFormatAreSkippedOrSilent)
{
    AudioConverter converter;
    std::vector<int16_t> out;
    platform::AudioBuffer noFormat;
    noFormat.frameLength = 100;
    // A buffer with a length but no format adds nothing; with a format but no samples it adds
    // frameLength zeros.
    converter.convert(noFormat, out);
    EXPECT_TRUE(out.empty());
    platform::AudioBuffer noData;
    noData.format = {16000, 1};
    noData.frameLength = 100;
    converter.convert(noData, out);
    EXPECT_EQ(out, std::vector<int16_t>(100, 0)) << "no float data counts as silence, as for the level";
}

} // namespace

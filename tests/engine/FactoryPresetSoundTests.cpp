// Every factory preset of the page, loaded into the real processor as the page's bridge pushes it, and
// played: it must sound (neither silent nor clipping), show the character its category promises in its
// level envelope and spectrum, and sit level with the rest of the bank. The presets come from the page
// script itself (a node step of the build writes them as JSON), so this checks the table the page really
// ships.

#include <gtest/gtest.h>

#include "ParameterCatalogue.h"
#include "ProcessorDriver.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct FactoryPreset
{
    std::string name;
    std::string category;
    bool writtenOut; // one of the eight whose every value is given: measured and reported, not voiced here
    std::map<std::string, float> native; // every bridged parameter, as the relay sets it
};

std::vector<FactoryPreset> loadFactoryPresets()
{
    std::vector<FactoryPreset> out;
#ifdef VANTARO_FACTORY_PRESETS_JSON
    const auto parsed = juce::JSON::parse (juce::File (VANTARO_FACTORY_PRESETS_JSON));
    if (auto* list = parsed["presets"].getArray())
    {
        for (auto& entry : *list)
        {
            FactoryPreset preset { entry["name"].toString().toStdString(), entry["category"].toString().toStdString(),
                                   (bool) entry["writtenOut"], {} };
            if (auto* values = entry["native"].getDynamicObject())
                for (auto& property : values->getProperties())
                    preset.native[property.name.toString().toStdString()] = (float) (double) property.value;
            out.push_back (std::move (preset));
        }
    }
#endif
    return out;
}

const std::vector<FactoryPreset>& factoryPresets()
{
    static const auto presets = loadFactoryPresets();
    return presets;
}

constexpr double kRate = ProcessorDriver::kRate;
constexpr double kHeldSeconds = 2.0;
constexpr double kTailSeconds = 2.5;

// One preset's take: the left channel (both carry the same voices; the effects may widen them).
struct Take
{
    std::vector<float> left, right;
    int heldSamples = 0;
};

// The native side receives a preset as relay values: a float in its unit, a choice index, 0 or 1.
void loadPreset (ProcessorDriver& driver, const FactoryPreset& preset)
{
    for (auto& [id, value] : preset.native)
    {
        auto* param = driver.processor.parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << preset.name << ": " << id;
        param->setValueNotifyingHost (param->convertTo0to1 (value));
        EXPECT_NEAR (driver.processor.parameters.getRawParameterValue (id)->load(), value, 0.5f + 1.0e-3f * std::abs (value))
            << preset.name << ": " << id;
    }
}

constexpr int kSingleNote = 48;                 // every preset on the same note, for spectra to compare
const std::vector<int> kChord { 60, 64, 67 };   // C major around middle C

// Plays the notes (velocity 100) for the held time, releases them and records the tail. `tweak` may
// change parameters after the preset, for a comparison with one thing different.
template <typename Tweak>
Take play (const FactoryPreset& preset, const std::vector<int>& notes, Tweak&& tweak)
{
    ProcessorDriver driver;
    // Noise, the random arpeggio and the random LFO seed themselves from the clock; fixed seeds make every
    // take of a preset the same, so a bound holds for the sound itself and not for a lucky draw of noise.
    for (size_t v = 0; v < driver.processor.voices.size(); ++v)
        driver.processor.voices[v].noiseRandom.setSeed ((juce::int64) (v + 1));
    driver.processor.arpeggiator.random.setSeed (11);
    driver.processor.lfoRandom.setSeed (12);
    loadPreset (driver, preset);
    tweak (driver);
    Take take;
    for (int n : notes)
        driver.noteOn (n, 100);
    const int held = (int) (kHeldSeconds * kRate);
    const int total = held + (int) (kTailSeconds * kRate);
    for (int done = 0; done < total; done += driver.blockSize)
    {
        if (done >= held && take.heldSamples == 0)
        {
            take.heldSamples = done;
            for (int n : notes)
                driver.noteOff (n);
        }
        driver.block();
        take.left.insert (take.left.end(), driver.buffer.getReadPointer (0), driver.buffer.getReadPointer (0) + driver.blockSize);
        take.right.insert (take.right.end(), driver.buffer.getReadPointer (1), driver.buffer.getReadPointer (1) + driver.blockSize);
    }
    return take;
}

Take play (const FactoryPreset& preset, const std::vector<int>& notes)
{
    return play (preset, notes, [] (ProcessorDriver&) {});
}

float loudestSample (const std::vector<float>& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::max (p, std::abs (v));
    return p;
}

bool finiteThroughout (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}

double levelBetween (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    const auto from = (size_t) (fromSeconds * kRate);
    const auto to = std::min (x.size(), (size_t) (toSeconds * kRate));
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

// Magnitude spectra of Hann-windowed frames from `fromSeconds` to `toSeconds`, one per hop.
std::vector<std::vector<double>> spectra (const std::vector<float>& x, double fromSeconds, double toSeconds, int order, double hopSeconds)
{
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> work ((size_t) size * 2);
    std::vector<std::vector<double>> out;
    const auto hop = (size_t) (hopSeconds * kRate);
    for (auto start = (size_t) (fromSeconds * kRate); start + (size_t) size <= std::min (x.size(), (size_t) (toSeconds * kRate)); start += hop)
    {
        std::fill (work.begin(), work.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            work[(size_t) i] = x[start + (size_t) i] * (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (size - 1)));
        fft.performFrequencyOnlyForwardTransform (work.data());
        out.emplace_back (work.begin(), work.begin() + size / 2);
    }
    return out;
}

// Power-weighted mean frequency.
double spectralCentroid (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    constexpr int order = 13;
    double weighted = 0.0, total = 0.0;
    for (auto& frame : spectra (x, fromSeconds, toSeconds, order, 4096 / kRate))
        for (size_t bin = 1; bin < frame.size(); ++bin)
        {
            const double power = frame[bin] * frame[bin];
            weighted += power * (double) bin * kRate / (1 << order);
            total += power;
        }
    return total > 0.0 ? weighted / total : 0.0;
}

// How far the short-time spectrum strays from its own average over the held part, relative to its size:
// a chord sounding at once stays close to it; the same chord played as a sequence of notes does not.
double spectralWander (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    const auto frames = spectra (x, fromSeconds, toSeconds, 11, 0.02);
    if (frames.empty())
        return 0.0;
    std::vector<double> mean (frames.front().size(), 0.0);
    for (auto& frame : frames)
        for (size_t bin = 0; bin < frame.size(); ++bin)
            mean[bin] += frame[bin] / (double) frames.size();
    double away = 0.0, size = 0.0;
    for (auto& frame : frames)
        for (size_t bin = 1; bin < frame.size(); ++bin)
        {
            away += std::abs (frame[bin] - mean[bin]);
            size += frame[bin];
        }
    return size > 0.0 ? away / size : 0.0;
}

// The level above which only one sample in a thousand lies: full-scale overs, not a stray noise spike.
float loudLevel (const Take& take)
{
    std::vector<float> magnitudes;
    for (auto* channel : { &take.left, &take.right })
        for (float v : *channel)
            magnitudes.push_back (std::abs (v));
    const auto at = magnitudes.begin() + (std::ptrdiff_t) (magnitudes.size() * 999 / 1000);
    std::nth_element (magnitudes.begin(), at, magnitudes.end());
    return *at;
}

struct Levels
{
    float peak;
    double attack;   // first 30 ms
    double early;    // 50 to 250 ms
    double late;     // the last 400 ms before the release
    double echo;     // 0.15 to 0.65 s after the release
};

Levels levels (const Take& take)
{
    const double held = take.heldSamples / kRate;
    return { std::max (loudestSample (take.left), loudestSample (take.right)), levelBetween (take.left, 0.0, 0.03), levelBetween (take.left, 0.05, 0.25),
             levelBetween (take.left, held - 0.4, held), levelBetween (take.left, held + 0.15, held + 0.65) };
}

double heldCentroid (const Take& take)
{
    return spectralCentroid (take.left, 0.3, take.heldSamples / kRate);
}

bool isArpeggiated (const FactoryPreset& preset)
{
    return preset.native.at ("arpOn") >= 0.5f;
}

std::string testNameOf (const std::string& presetName)
{
    std::string name;
    for (char c : presetName)
        if (std::isalnum ((unsigned char) c))
            name += c;
    return name;
}

class FactoryPresetSound : public ::testing::TestWithParam<size_t>
{
};

// Every preset's single note at once, for comparisons across categories.
const std::map<std::string, double>& singleNoteCentroids()
{
    static const auto centroids = []
    {
        std::map<std::string, double> out;
        for (auto& preset : factoryPresets())
            if (preset.category == "Bass" || preset.category == "Lead")
                out[preset.name] = heldCentroid (play (preset, { kSingleNote }));
        return out;
    }();
    return centroids;
}

double middleValue (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The phrase a player tries first on a preset of each category: basses and leads one note, the others a chord.
const std::vector<int>& standardPhrase (const std::string& category)
{
    static const std::map<std::string, std::vector<int>> phrases {
        { "Basis", kChord }, { "Bass", { kSingleNote } }, { "Lead", { kSingleNote } }, { "Pad", kChord },
        { "Keys", kChord },  { "Pluck", kChord },         { "Arp", kChord },            { "FX", kChord },
    };
    return phrases.at (category);
}

// How loud a take sounds at its loudest: the highest RMS over any 100 ms stretch, the two channels' power averaged.
double loudest100ms (const Take& take)
{
    const auto window = (size_t) (0.1 * kRate);
    const auto power = [&] (size_t i) { return 0.5 * ((double) take.left[i] * take.left[i] + (double) take.right[i] * take.right[i]); };
    double sum = 0.0, best = 0.0;
    for (size_t i = 0; i < take.left.size(); ++i)
    {
        sum += power (i);
        if (i >= window)
            sum -= power (i - window);
        if (i + 1 >= window)
            best = std::max (best, sum);
    }
    return std::sqrt (best / (double) window);
}

double dBFS (double level) { return 20.0 * std::log10 (std::max (level, 1.0e-9)); }

struct PhraseLevels
{
    double peak;    // dBFS, the largest sample of either channel
    double loudest; // dBFS, the loudest 100 ms
};

PhraseLevels phraseLevels (const FactoryPreset& preset)
{
    const auto take = play (preset, standardPhrase (preset.category));
    return { dBFS (std::max (loudestSample (take.left), loudestSample (take.right))), dBFS (loudest100ms (take)) };
}

// Power within 3 % of a frequency over the held part of a take.
double powerNear (const Take& take, double hz)
{
    constexpr int order = 13;
    double sum = 0.0;
    for (auto& frame : spectra (take.left, 0.5, take.heldSamples / kRate, order, 0.05))
        for (size_t bin = 1; bin < frame.size(); ++bin)
            if (std::abs ((double) bin * kRate / (1 << order) / hz - 1.0) < 0.03)
                sum += frame[bin] * frame[bin];
    return sum;
}
} // namespace

TEST (FactoryPresetTable, ComesFromThePageWithEveryBridgedParameter)
{
    const auto& presets = factoryPresets();
#ifndef VANTARO_FACTORY_PRESETS_JSON
    GTEST_SKIP() << "node was not found at configure time: no factory-preset table";
#endif
    ASSERT_EQ (presets.size(), 70u);
    EXPECT_EQ (presets.front().name, "Init");
    EXPECT_EQ (presets.back().name, "Sci-Fi Sweep");
    for (auto& preset : presets)
        EXPECT_EQ ((int) preset.native.size(), vant::kNumParameters) << preset.name;
}

// One note of any preset sounds clearly and stays below full scale; its release ends in silence or in
// the effects' tail, never in a blow-up.
TEST_P (FactoryPresetSound, OneNoteSoundsWithoutClipping)
{
    const auto& preset = factoryPresets()[GetParam()];
    const auto take = play (preset, { kSingleNote });
    ASSERT_TRUE (finiteThroughout (take.left) && finiteThroughout (take.right)) << preset.name;
    const auto l = levels (take);
    EXPECT_LT (loudLevel (take), 1.0f) << preset.name;
    EXPECT_LT (l.peak, 1.25f) << preset.name;
    EXPECT_GT (l.peak, 0.03f) << preset.name;
}

// The category shows in the envelope of a held chord: pads swell, plucks and keys fall from their
// strike, leads and basses hold, an arpeggio turns the held chord into a changing sequence.
TEST_P (FactoryPresetSound, CharacterShowsInEnvelopeAndSpectrum)
{
    const auto& preset = factoryPresets()[GetParam()];
    const auto& category = preset.category;
    const auto take = play (preset, kChord);
    const auto l = levels (take);
    ASSERT_TRUE (finiteThroughout (take.left)) << preset.name;
    EXPECT_LT (l.peak, 2.0f) << preset.name << ": a three-note chord keeps within 6 dB of full scale";

    if (category == "Pad")
    {
        EXPECT_LT (l.attack, 0.5 * l.late) << preset.name << ": a pad swells in";
        EXPECT_GT (l.echo, 0.02 * l.late) << preset.name << ": and fades out slowly";
    }
    else if (category == "Pluck")
    {
        EXPECT_LT (l.late, 0.1 * l.early) << preset.name << ": a pluck dies away while held";
    }
    else if (category == "Keys")
    {
        EXPECT_LT (l.late, 0.87 * l.early) << preset.name << ": a key falls from its strike";
    }
    else if (category == "Bass" || category == "Lead" || category == "Basis")
    {
        EXPECT_GT (l.late, 0.5 * l.early) << preset.name << ": holds while the key is down";
    }
    else if (category == "Arp")
    {
        const double held = take.heldSamples / kRate;
        if (isArpeggiated (preset))
        {
            // Without the effects, which smear any sequence into a wash.
            const auto dry = [] (ProcessorDriver& d) {
                for (auto* id : { "chorusOn", "flangerOn", "delayOn", "reverbOn" })
                    d.set (id, 0.0f);
            };
            const auto arp = play (preset, kChord, dry);
            const auto plain = play (preset, kChord, [&] (ProcessorDriver& d) { dry (d); d.set ("arpOn", 0.0f); });
            const double wander = spectralWander (arp.left, 0.3, held), plainWander = spectralWander (plain.left, 0.3, held);
            const double late = levels (arp).late, plainLate = levels (plain).late;
            // Either the notes follow one another (the spectrum moves from note to note) or the steps
            // keep striking a sound that, held as a chord, would have died away.
            EXPECT_TRUE (wander > 1.5 * plainWander || late > 3.0 * plainLate)
                << preset.name << ": the arpeggiator plays the chord as a sequence (wander " << wander << " against "
                << plainWander << ", late level " << late << " against " << plainLate << ")";
        }
        else
        {
            EXPECT_GT (l.echo, 0.05 * l.late) << preset.name << ": the synced delay repeats the notes";
        }
    }
    else if (preset.name == "Noise Riser" || preset.name == "Wind Noise")
    {
        EXPECT_LT (l.attack, 0.2 * l.late) << preset.name << ": rises";
        EXPECT_GT (heldCentroid (take), 1500.0) << preset.name << ": noise, not a tone";
    }
}

// On the same note, the basses sit far lower in the spectrum than the leads.
TEST (FactoryPresetSpectra, BassesSitBelowLeads)
{
    std::vector<double> bass, lead;
    for (auto& preset : factoryPresets())
    {
        if (preset.category == "Bass")
        {
            bass.push_back (singleNoteCentroids().at (preset.name));
            EXPECT_LT (bass.back(), 600.0) << preset.name;
        }
        if (preset.category == "Lead")
            lead.push_back (singleNoteCentroids().at (preset.name));
    }
    ASSERT_EQ (bass.size(), 9u);
    ASSERT_EQ (lead.size(), 10u);
    EXPECT_LT (middleValue (bass), 0.5 * middleValue (lead));
}

// The bank sits level: the loudest 100 ms of each preset's standard phrase lies within 12 dB across the presets
// voiced here, and none of them goes over full scale. Every figure is printed, the written-out eight beside the rest.
TEST (FactoryPresetLevels, StandardPhrasesSitWithinTwelveDecibelsBelowFullScale)
{
    if (factoryPresets().empty())
        GTEST_SKIP() << "no factory-preset table";
    std::string quietest, loudest;
    double lowest = 0.0, highest = -200.0;
    std::printf ("%-22s %-6s %-6s %9s %13s\n", "preset", "group", "phrase", "peak dBFS", "loudest 100ms");
    for (auto& preset : factoryPresets())
    {
        const auto m = phraseLevels (preset);
        std::printf ("%-22s %-6s %-6s %9.1f %13.1f%s\n", preset.name.c_str(), preset.category.c_str(),
                     standardPhrase (preset.category).size() > 1 ? "chord" : "note", m.peak, m.loudest, preset.writtenOut ? "  (written out)" : "");
        if (preset.writtenOut)
            continue;
        EXPECT_LT (m.peak, 0.0) << preset.name << ": over full scale";
        if (quietest.empty() || m.loudest < lowest)
            quietest = preset.name, lowest = m.loudest;
        if (loudest.empty() || m.loudest > highest)
            loudest = preset.name, highest = m.loudest;
    }
    std::printf ("loudest 100 ms from %.1f dBFS (%s) to %.1f dBFS (%s): %.1f dB\n", lowest, quietest.c_str(), highest, loudest.c_str(),
                 highest - lowest);
    EXPECT_LE (highest - lowest, 12.0) << quietest << " at " << lowest << " dBFS, " << loudest << " at " << highest;
}

// A pad plays chords: held as a chord, its lower notes sound beside the top one instead of giving way to it.
TEST (FactoryPresetPads, PlayEveryNoteOfAChord)
{
    if (factoryPresets().empty())
        GTEST_SKIP() << "no factory-preset table";
    int pads = 0;
    for (auto& preset : factoryPresets())
    {
        if (preset.category != "Pad" || preset.writtenOut)
            continue;
        ++pads;
        EXPECT_EQ ((int) preset.native.at ("voiceMode"), kPoly) << preset.name;
        const auto chord = play (preset, kChord);
        const auto topAlone = play (preset, { kChord.back() });
        for (size_t i = 0; i + 1 < kChord.size(); ++i)
        {
            const double hz = measure::noteHz (kChord[i]);
            EXPECT_GT (powerNear (chord, hz), 10.0 * powerNear (topAlone, hz)) << preset.name << ": note " << kChord[i] << " of the chord is not heard";
        }
    }
    EXPECT_EQ (pads, 8);
}

INSTANTIATE_TEST_SUITE_P (EveryFactoryPreset, FactoryPresetSound, ::testing::Range<size_t> (0, factoryPresets().size()),
                          [] (const ::testing::TestParamInfo<size_t>& p) { return testNameOf (factoryPresets()[p.param].name); });

/*
 * Combines Markov and dealer-signature predictions over one history into a ranked list of numbers
 * with a stake. get_advanced_predictions feeds the signals into one ScoreTable in a fixed order:
 * Markov, signature, consensus boost, hot zone, then the neighbours of the newest spin. That order
 * fixes each number's source list and means the consensus multiplier scales only Markov and
 * signature points. The ranking is cut to target_count, and its multi-source numbers, or else its
 * leaders, become the recommendation that sizes the Kelly bet.
 */
#include "backtester/advanced_predictions.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "backtester/basics.h"
#include "backtester/markov.h"
#include "backtester/signature.h"
#include "backtester/wheel.h"

namespace ravoline {
namespace {

// Both the Markov confidence and the signature consistency must reach this value (inclusive)
// before a consensus is looked for.
constexpr double kConsensusThreshold = 30.0;
constexpr int kConsensusReach = 5;  // the two predictors agree when fewer pockets apart
constexpr std::size_t kHotZoneSpins = 5;
// Caps the recommended numbers, both the convergent ones and the fallback taken from the top of
// the ranking.
constexpr std::size_t kMaxConvergent = 7;

// `touched` lets a number enter the ranking even with a zero score; `sources` holds one tag per
// contribution.
struct Entry {
  bool touched = false;
  double score = 0;
  std::vector<std::string> sources;
};

// Every number a signal touches gets an entry; untouched numbers stay out of the ranking.
class ScoreTable {
 public:
  // Marks the number touched even when nothing is added, so a consensus-boosted number no other
  // signal reached is ranked with score 0 and the single source CONSENSUS.
  Entry& at(int number) {
    Entry& e = entries_[number];
    e.touched = true;
    return e;
  }
  void add(int number, double score, std::string source) {
    Entry& e = at(number);
    e.score += score;
    e.sources.push_back(std::move(source));
  }
  // Highest score first; equal scores in ascending number order.
  std::vector<CombinedPrediction> ranking() const {
    std::vector<CombinedPrediction> ranked;
    // Entries are collected in ascending number order, so the stable sort keeps ties in that
    // order.
    for (int n = 0; n < kPockets; ++n)
      if (entries_[n].touched) ranked.push_back({static_cast<uint8_t>(n), entries_[n].score, entries_[n].sources});
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const CombinedPrediction& a, const CombinedPrediction& b) { return a.score > b.score; });
    return ranked;
  }

 private:
  std::array<Entry, kPockets> entries_{};
};

std::string percent_source(const char* tag, double percent) {
  // The percent is rounded before formatting, so a Markov probability of 0.234 shows as 23 after
  // the tag.
  return std::string(tag) + "(" + number_text(std::round(percent)) + "%)";
}

// Midpoint of two wheel positions along the shorter arc, rounded down.
int arc_midpoint(int a, int b) {
  // With 37 pockets: positions 3 and 9 give 6; positions 35 and 1 are 34 apart, so the wrap path
  // gives (35 + 1 + 37) / 2 = 36, the middle of 35, 36, 0, 1.
  if (std::abs(a - b) <= kPockets / 2) return (a + b) / 2;
  return wrap_position((a + b + kPockets) / 2);
}

// The zone holding most of the five newest spins, when it holds at least two; the lowest zone on ties.
std::optional<int> hot_zone(std::span<const uint8_t> history) {
  if (history.size() < kHotZoneSpins) return std::nullopt;
  // Positions 0 to 36 divided by 5 give zones 0 to 7; zone 7 holds only positions 35 and 36.
  std::array<int, 8> counts{};
  for (const uint8_t n : history.first(kHotZoneSpins))
    if (is_wheel_number(n)) ++counts[wheel_zone(n)];
  // max_element returns the first maximum, which is what makes the lowest zone win ties.
  const auto best = std::max_element(counts.begin(), counts.end());
  if (*best < 2) return std::nullopt;
  return static_cast<int>(best - counts.begin());
}

}  // namespace

int wheel_zone(int number) { return wheel_position(number) / 5; }

ConsensusInfo find_consensus(std::span<const MarkovPrediction> markov, std::span<const uint8_t> signature) {
  ConsensusInfo consensus;
  for (const auto& m : markov) {
    for (const uint8_t s : signature) {
      if (arc_distance(m.number, s) >= kConsensusReach) continue;
      const int centre = arc_midpoint(wheel_position(m.number), wheel_position(s));
      consensus.active = true;
      consensus.sector_center = WHEEL_ORDER[centre];
      // The nine pockets run from four positions before the centre to four after it, wrapping
      // around the wheel.
      for (int k = -4; k <= 4; ++k) consensus.boosted_numbers.push_back(WHEEL_ORDER[wrap_position(centre + k)]);
      consensus.markov_in_sector = {m.number};
      consensus.signature_in_sector = {s};
      return consensus;
    }
  }
  return consensus;
}

AdvancedPredictionResult get_advanced_predictions(std::span<const uint8_t> history, std::size_t target_count,
                                                  double capital, double chip_value, double kelly_safety) {
  AdvancedPredictionResult result;
  ScoreTable table;

  // Markov points are probability times confidence over 100 times 3: probability 0.2 at confidence
  // 50 adds 0.3.
  const auto markov = get_markov_predictions_with_decay(history, 10, kMarkovDecay);
  result.markov_confidence = markov.confidence;
  for (const auto& p : markov.predictions)
    table.add(p.number, p.probability * markov.confidence / 100.0 * 3.0, percent_source("MKV", p.probability * 100.0));

  const auto signature = get_signature_predictions(history, 10);
  const double consistency = signature.consistency;
  result.signature_confidence = consistency;
  // Signature points fall by a tenth per rank: consistency 60 adds 1.5 at rank 0 and 1.05 at rank
  // 3.
  for (std::size_t rank = 0; rank < signature.predictions.size(); ++rank)
    table.add(signature.predictions[rank], consistency / 100.0 * 2.5 * (1.0 - 0.1 * static_cast<double>(rank)),
              percent_source("SIG", consistency));

  if (markov.confidence >= kConsensusThreshold && consistency >= kConsensusThreshold) {
    result.consensus = find_consensus(markov.predictions, signature.predictions);
    // The boost multiplies only what the two predictors added so far; the nine pockets are
    // distinct, so each gets the source once.
    for (const uint8_t n : result.consensus.boosted_numbers) {
      Entry& e = table.at(n);
      e.score *= 1.5;
      e.sources.emplace_back("CONSENSUS");
    }
  }

  // Adds 1.5 to the five positions starting at 5 × zone; for zone 7 these wrap past position 36
  // onto positions 0 to 2.
  if (const auto zone = hot_zone(history))
    for (int i = 0; i < 5; ++i) table.add(WHEEL_ORDER[wrap_position(5 * *zone + i)], 1.5, "HOT");

  // history[0] is the newest spin; its two neighbours on each side get 1.0 each.
  if (!history.empty() && is_wheel_number(history[0])) {
    const int p = wheel_position(history[0]);
    table.add(WHEEL_ORDER[wrap_position(p - 2)], 1.0, "V2");
    table.add(WHEEL_ORDER[wrap_position(p - 1)], 1.0, "V1");
    table.add(WHEEL_ORDER[wrap_position(p + 1)], 1.0, "V1");
    table.add(WHEEL_ORDER[wrap_position(p + 2)], 1.0, "V2");
  }

  result.predictions = table.ranking();
  if (result.predictions.size() > target_count) result.predictions.resize(target_count);
  // Equal-weight mean of the two confidences, capped at 90: 70 and 50 give 60.
  result.combined_confidence = std::min(0.5 * result.markov_confidence + 0.5 * consistency, 90.0);

  // Numbers that at least two signals point to.
  std::vector<uint8_t> convergent;
  // Drawn from the truncated ranking in rank order, so only numbers within target_count can be
  // convergent.
  for (const auto& p : result.predictions)
    if (p.sources.size() >= 2 && convergent.size() < kMaxConvergent) convergent.push_back(p.number);
  std::size_t numbers_played = convergent.size();
  if (!convergent.empty()) {
    result.recommended_numbers = convergent;
  } else {
    for (std::size_t i = 0; i < result.predictions.size() && i < kMaxConvergent; ++i)
      result.recommended_numbers.push_back(result.predictions[i].number);
    // In the fallback the Kelly stake counts up to 10 numbers, though at most 7 are recommended.
    numbers_played = std::min<std::size_t>(result.predictions.size(), 10);
  }
  result.kelly_bet = calculate_kelly_bet(capital, static_cast<uint32_t>(numbers_played), result.combined_confidence,
                                         chip_value, kelly_safety);
  return result;
}

void write_json(JsonWriter& w, const CombinedPrediction& p) {
  w.begin_object();
  w.field("number", p.number);
  w.field("score", p.score);
  w.field("sources", p.sources);
  w.end_object();
}

void write_json(JsonWriter& w, const ConsensusInfo& c) {
  w.begin_object();
  w.field("active", c.active);
  w.field("sector_center", c.sector_center);
  w.field("boosted_numbers", c.boosted_numbers);
  w.field("markov_in_sector", c.markov_in_sector);
  w.field("signature_in_sector", c.signature_in_sector);
  w.end_object();
}

void write_json(JsonWriter& w, const AdvancedPredictionResult& r) {
  w.begin_object();
  w.field("predictions", r.predictions);
  w.field("markov_confidence", r.markov_confidence);
  w.field("signature_confidence", r.signature_confidence);
  w.field("combined_confidence", r.combined_confidence);
  w.field("recommended_numbers", r.recommended_numbers);
  w.field("kelly_bet", r.kelly_bet);
  w.field("consensus", r.consensus);
  w.end_object();
}

}  // namespace ravoline

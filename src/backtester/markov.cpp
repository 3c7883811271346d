#include "backtester/markov.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ravoline {
namespace {

// A row needs this much decayed weight before its successors are ranked.
constexpr double kMinRowTotal = 3.0;

// The numbers seen after `from`, each with (weight + alpha) / (37 alpha + T), highest first;
// equal probabilities keep ascending number order. Unseen numbers are never candidates.
std::vector<MarkovCandidate> ranked_successors(const MarkovMatrix& m, int from, double alpha_floor) {
  const double total = m.row_total(from);
  const double alpha = std::max(2.0 * std::exp(-total / 30.0), alpha_floor);
  std::vector<MarkovCandidate> ranked;
  ranked.reserve(kPockets);
  for (int b = 0; b < kPockets; ++b) {
    const double w = m.weight(from, b);
    if (w > 0) ranked.push_back({static_cast<uint8_t>(b), (w + alpha) / (kPockets * alpha + total)});
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const MarkovCandidate& x, const MarkovCandidate& y) { return x.probability > y.probability; });
  return ranked;
}

bool has_ranked_row(const MarkovMatrix& m, int from) {
  return is_wheel_number(from) && !(m.row_total(from) < kMinRowTotal);
}

// The scale stays within these bounds between folds; far from the ends of the double range,
// so that dividing a new pair's weight by the scale stays exact to the last digits.
constexpr double kSmallestScale = 1e-150;
constexpr double kLargestScale = 1e150;

// Truncates a decayed weight toward zero; a factor above 1 can push it past the counter's range.
uint32_t truncate_to_count(double weight) {
  if (!(weight > 0)) return 0;
  if (weight >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
    return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(weight);
}

}  // namespace

MarkovMatrix MarkovMatrix::from_history(std::span<const uint8_t> history, double decay) {
  MarkovMatrix m;
  m.decay = decay;
  for (std::size_t i = 1; i < history.size(); ++i) {
    const int newer = history[i - 1];
    const int older = history[i];
    if (!is_wheel_number(newer) || !is_wheel_number(older)) continue;
    const double w = std::pow(decay, static_cast<double>(i - 1));
    m.stored_[older][newer] += w;
    m.stored_totals_[older] += w;
    ++m.total_transitions;
  }
  if (!history.empty()) m.newest_spin = history[0];
  return m;
}

void MarkovMatrix::add_newest(uint8_t spin) {
  if (newest_spin) {
    scale_ *= decay;
    // Also reached by a decay of 0 (the older weights vanish) or a non-finite one.
    if (!(std::abs(scale_) >= kSmallestScale && std::abs(scale_) <= kLargestScale)) fold_scale();
    const int older = *newest_spin;
    if (is_wheel_number(older) && is_wheel_number(spin)) {
      stored_[older][spin] += 1.0 / scale_;
      stored_totals_[older] += 1.0 / scale_;
      ++total_transitions;
    }
  }
  newest_spin = spin;
}

void MarkovMatrix::fold_scale() {
  for (auto& row : stored_)
    for (double& w : row) w *= scale_;
  for (double& t : stored_totals_) t *= scale_;
  scale_ = 1.0;
}

std::vector<MarkovCandidate> MarkovMatrix::predict(int from, std::size_t n) const {
  if (!has_ranked_row(*this, from)) return {};
  auto ranked = ranked_successors(*this, from, 0.05);
  if (ranked.size() > n) ranked.resize(n);
  return ranked;
}

MarkovPredictionResult get_markov_predictions_with_decay(std::span<const uint8_t> history, std::size_t count,
                                                         double decay) {
  MarkovPredictionResult result;
  if (history.size() < 10) return result;

  const MarkovMatrix m = MarkovMatrix::from_history(history, decay);
  result.total_transitions = m.total_transitions;
  const int last = history[0];
  if (!has_ranked_row(m, last)) return result;

  const double total = m.row_total(last);
  auto ranked = ranked_successors(m, last, 0.1);
  if (ranked.size() > count) ranked.resize(count);
  for (const auto& c : ranked)
    result.predictions.push_back({c.number, c.probability, truncate_to_count(m.weight(last, c.number))});

  if (!ranked.empty()) {
    const double gap = ranked.size() == 1 ? ranked[0].probability : ranked[0].probability - ranked[1].probability;
    // The weight the ten newest transitions would carry.
    const std::size_t recent_pairs = std::min<std::size_t>(history.size() - 1, 10);
    double recent = 0;
    for (std::size_t k = 0; k < recent_pairs; ++k) recent += std::pow(decay, static_cast<double>(k));
    const double recency = total > 0 ? std::min(recent / total, 1.0) * 30.0 : 0.0;
    result.confidence = std::min(std::min(total / 30.0, 1.0) * 30.0 + gap * 100.0 * 0.4 + recency, 95.0);
  }
  result.last_number_transitions = truncate_to_count(total);
  return result;
}

void write_json(JsonWriter& w, const MarkovPrediction& p) {
  w.begin_object();
  w.field("number", p.number);
  w.field("probability", p.probability);
  w.field("count", p.count);
  w.end_object();
}

void write_json(JsonWriter& w, const MarkovPredictionResult& r) {
  w.begin_object();
  w.field("predictions", r.predictions);
  w.field("total_transitions", r.total_transitions);
  w.field("last_number_transitions", r.last_number_transitions);
  w.field("confidence", r.confidence);
  w.end_object();
}

}  // namespace ravoline

#pragma once
// Long analyses ask between blocks of work whether their caller still wants the answer (the
// window is closing, say); once it does not, they stop at once by throwing AnalysisCancelled.
#include <functional>
#include <stdexcept>
#include <utility>

namespace ravoline {

struct AnalysisCancelled : std::runtime_error {
  AnalysisCancelled() : std::runtime_error("the analysis was cancelled: the Ravoline window is closing") {}
};

class Cancellation {
 public:
  Cancellation() = default;  // never cancels
  explicit Cancellation(std::function<bool()> requested) : requested_(std::move(requested)) {}

  // Throws AnalysisCancelled once cancelling has been requested.
  void check() const {
    if (requested_ && requested_()) throw AnalysisCancelled();
  }

 private:
  std::function<bool()> requested_;
};

}  // namespace ravoline

// A stand-in for the native side: answers the predictor commands with small well-formed records, records
// every call, and can be told to fail a command or to hold its answers until the test releases them.

import type { CommandName, CommandResult, NativeClient, NativeCommands } from '../../native';

type Answers = { [C in CommandName]?: (args: NativeCommands[C]['args']) => CommandResult<C> };

const sector = { hits: 0, total: 0, pct: 0, expected: 0, deviation: 0 };

export const DEFAULT_ANSWERS: Answers = {
  get_markov_predictions: ({ history }) => ({
    predictions: [{ number: history[0], probability: 0.08, count: 2 }],
    total_transitions: history.length - 1,
    last_number_transitions: 2,
    confidence: 30,
  }),
  get_signature_predictions: ({ history }) => ({
    predictions: [1, 2, 3, 4, 5, 6],
    avg_distance: 4.5,
    std_dev: 3,
    consistency: 35,
    distance_history: history.slice(0, 5),
    predicted_distance_range: [2, 7],
  }),
  get_distance_heatmap: ({ history }) => ({
    distance_counts: new Array(37).fill(0),
    total_spins: history.length,
    hot_distances: [],
    avg_distance: 0,
    std_dev: 0,
  }),
  detect_bias_full: ({ spins }) => ({
    chi_square: {
      chi_square_value: 30,
      degrees_of_freedom: 36,
      bias_level: 'None',
      biased_numbers: [],
      total_spins: spins.length,
      recommendation: { action: 'Wait', confidence: 0, suggested_numbers: [], message: '', kelly_multiplier: 0 },
    },
    ks_sector: { ks_statistic: 0.1, critical_value: 0.2, has_sector_bias: false, dominant_sector: null, peak_wheel_position: 0, message: '' },
    overall_bias: 'None',
    suggested_numbers: [],
    playable: false,
    summary: '',
  }),
  // Nothing stands out: each number as often as the list holds it, every corrected p at 1.
  get_bias_evidence: ({ history }) => {
    const counts = new Array<number>(37).fill(0);
    for (const n of history) if (n >= 0 && n <= 36) counts[n] += 1;
    const total = counts.reduce((a, b) => a + b, 0);
    const numbers = counts
      .map((observed, number) => ({
        number,
        observed,
        expected: total / 37,
        p_value: 0.5,
        holm_p_value: 1,
        edge_probability: 0.3,
        posterior_mean: (observed + 1) / (total + 37),
        credible_low: 0,
        credible_high: 0.1,
      }))
      .sort((a, b) => b.observed - a.observed || a.number - b.number);
    const sector = (name: string) => ({ name, numbers: [0], observed: 0, expected: 0, break_even: 1 / 36, p_value: 0.5, holm_p_value: 1, edge_probability: 0.3 });
    return {
      total_spins: total,
      chi_square_value: 30,
      chi_square_p_value: 0.75,
      kuiper_statistic: 0.05,
      kuiper_p_value: 0.6,
      numbers,
      max_count_p_value: 0.5,
      max_count_p_error: 0.005,
      sectors: ['voisins', 'tiers', 'orphelins', 'zero'].map(sector),
      spins_needed: null,
    };
  },
  get_advanced_predictions: ({ targetCount }) => ({
    predictions: [{ number: 7, score: 3, sources: ['MARKOV', 'SIGNATURE', 'HOT'] }],
    markov_confidence: 20,
    signature_confidence: 30,
    combined_confidence: 45,
    recommended_numbers: Array.from({ length: targetCount }, (_, i) => i),
    kelly_bet: { recommended_bet: 0, kelly_fraction: 0, edge: 0, should_bet: false, bet_percentage: 0, max_safe_bet: 0 },
    consensus: { active: false, sector_center: null, boosted_numbers: [], markov_in_sector: [], signature_in_sector: [] },
  }),
  calculate_all_stats: ({ history }) => ({
    hot_numbers: [history[0]],
    cold_numbers: [],
    dormant_numbers: [],
    sector_stats: { voisins: sector, tier: sector, orphelins: sector, zero: sector },
    number_gaps: Array.from({ length: 37 }, () => ({ current: 0, max: 0, avg: 0, alert: false })),
    max_gap_alerts: [],
  }),
};

export class FakeNative implements NativeClient {
  calls: { name: CommandName; args: any }[] = [];
  answers: Answers = { ...DEFAULT_ANSWERS };
  /** Commands that reject with their name as the error text. */
  failing = new Set<CommandName>();
  /** While true, answers wait for `release()`. */
  holding = false;
  private held: (() => void)[] = [];

  call<C extends CommandName>(name: C, ...rest: unknown[]): Promise<CommandResult<C>> {
    const args = (rest[0] ?? {}) as NativeCommands[C]['args'];
    this.calls.push({ name, args: structuredClone(args) });
    return new Promise((resolve, reject) => {
      const answer = () => {
        const handler = this.answers[name] as ((a: typeof args) => CommandResult<C>) | undefined;
        if (this.failing.has(name) || !handler) reject(`${name} failed`);
        else resolve(handler(args));
      };
      if (this.holding) this.held.push(answer);
      else answer();
    });
  }

  listen(): () => void {
    return () => {};
  }

  /** Lets every held answer through. */
  release(): void {
    this.holding = false;
    for (const answer of this.held.splice(0)) answer();
  }

  names(): CommandName[] {
    return this.calls.map((c) => c.name);
  }

  clearCalls(): void {
    this.calls = [];
  }
}

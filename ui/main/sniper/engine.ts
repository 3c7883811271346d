// SNIPER as an engine of the spin. Step 7: in automatic mode ("AUTO-BET") every number runs the targeting,
// gated by the sequential test, and the targets become the SNIPER method's numbers for the next spin (the
// same number twice reuses the last targets; a win locks the winning targets one more spin). Step 13: the
// dealer-change check and, in manual mode, a new run ("Générer" runs one too). Also the card's switches and
// modes, the session reset, the slice SNIPER keeps in the saved game, the table whose memory is live and what
// the card shows.

import { log } from '../../log';
import { describeVerdict, defensiveTest, resetSniperSession } from './models/models';
import type { AutoTargeting, SpinEngine } from '../game/engine';
import { holdToEdge } from '../game/edgeStaking';
import { type Method, coveredNumbers, isSniper, methodNumbers } from '../game/methods';
import type { Clock, PageStorage } from '../game/platform';
import { isPocket, type RawRecord } from '../game/record';
import type { ScreenState } from '../game/state';
import { DealerChangeDetector } from './dealer';
import { type Cycle, type HeatLock, SniperState, openDealerProfile, resetSession } from './state';
import { openTableMemory } from './tableMemory';
import {
  FIXED_COUNTS,
  SNIPER_MODES,
  type SniperMode,
  type SniperRun,
  type SniperSources,
  computeSniperTargets,
} from './targets';

/** Outcomes the hit-rate model must have seen (its prior counts 4) before the sequential test may hold bets back. */
export const WARMUP_OBSERVATIONS = 20;

export interface SniperDeps {
  sources: SniperSources;
  /** Page storage: the memory lives there. */
  storage: PageStorage;
  clock: Pick<Clock, 'now'>;
  /** The session's state (asked for when a button is pressed). */
  state(): ScreenState;
  /** Redraw and save after a change made outside a spin. */
  changed(): void;
}

/** What the SNIPER card's buttons do. */
export interface SniperActions {
  /** "Générer": one run now, its targets on the SNIPER method. */
  generate(): Promise<void>;
  /** The "AUTO-BET" / "MANUAL" button. */
  toggleAutomatic(): void;
  setAutomatic(on: boolean): void;
  setMode(mode: SniperMode): void;
  /** The count button: 5 → 6 → 7 → 5. */
  cycleCount(): void;
  /** The "👤" switch: whether a dealer change is looked for. */
  toggleDealerWatch(): void;
  /** "Nouvelle session". */
  newSession(): void;
}

export interface SniperView {
  automatic: boolean;
  mode: SniperMode;
  dealerWatch: boolean;
  dominantMode: string | null;
  signalCount: number;
  confidence: number;
  cycle: Cycle;
  /** Session wins minus losses. */
  sessionNet: number;
  streak: { wins: number; losses: number };
  /** 0 to 4. */
  recoveryLevel: number;
  /** The first warning that applies, or null. */
  warning: string | null;
  /** The last automatic run only observed (nothing staked). */
  ghost: boolean;
  /** What "Miser seulement sur un avantage probable" stakes of AUTO-BET's numbers, or why nothing; null when it does not apply. */
  edgeNotice: string | null;
}

/** The keys SNIPER adds to the saved game. */
const RECORD_KEYS = { mode: 'sniperMode', dealerWatch: 'sniperDealerWatch', dealerKey: 'sniperDealerKey' } as const;

/** The card's one warning: the session stop, the recovery, then the dealer's quality. */
export function sniperWarning(sniper: SniperState): string | null {
  if (sniper.sessionStopped) return '🛑 SESSION LIMIT ATTEINT - STOP RECOMMANDÉ';
  if (sniper.recoveryLevel > 0) return `${sniper.recoveryLosses}x pertes - Attends ${sniper.recoveryLevel >= 3 ? 4 : 2} wins`;
  if (sniper.dealerQuality === 'bad') return `👤❌ MAUVAIS CROUPIER ${sniper.dealerWinRate}% wins`;
  if (sniper.dealerQuality === 'good' && sniper.dealerWinRate >= 30) return `👤✅ BON CROUPIER ${sniper.dealerWinRate}%`;
  return null;
}

/** Numbers 0 to 36, each once, in their order. */
export function cleanTargets(numbers: readonly number[]): number[] {
  return [...new Set(numbers.filter(isPocket))];
}

const sniperMethod = (state: ScreenState): Method | undefined => state.methods.find(isSniper);

/** The spin's targeting, with the set watched for this spin's number when nothing was staked on it. */
const withWatched = (targeting: AutoTargeting, watched: number[] | null): AutoTargeting =>
  watched ? { ...targeting, virtualNumbers: watched } : targeting;

/** The count button's value: the method's maxNumbers when it is 5, 6 or 7. */
export function fixedCount(method: Method | undefined): number {
  const n = method?.maxNumbers;
  return n !== undefined && (FIXED_COUNTS as readonly number[]).includes(n) ? n : FIXED_COUNTS[0];
}

export interface SniperEngine extends SpinEngine {
  view(): SniperView;
}

export interface Sniper {
  engine: SniperEngine;
  actions: SniperActions;
  /** SNIPER's state, for the tests. */
  readonly sniper: SniperState;
  readonly heatLock: HeatLock | null;
  /**
   * Another table is played (null: the default table): SNIPER's memory and the dealer's become that table's;
   * the game goes on.
   */
  useTable(table: string | null): void;
}

export function createSniper({ sources, storage, clock, state: currentState, changed }: SniperDeps): Sniper {
  const { trackers, models } = sources;
  const sniper = new SniperState();
  const detector = new DealerChangeDetector();
  let automatic = true;
  let mode: SniperMode = 'auto';
  let dealerWatch = true;
  let heatLock: HeatLock | null = null;
  /** The number that triggered the last automatic run, that run's targets and the set it only watched. */
  let trigger: { number: number; targets: number[]; watched: number[] | null } | null = null;
  /** The set watched without a stake for the next number (the sequential test held the targets back). */
  let watching: number[] | null = null;
  /** Serial of the newest number. */
  let spinId = 0;

  const newDealerKey = () => `partie-${new Date(clock.now()).toISOString()}`;
  const memory = openTableMemory(storage, { sniper, detector, learning: trackers.learning, cusum: models.changeDetector }, newDealerKey);
  openDealerProfile(sniper, newDealerKey());
  resetSession(sniper, clock.now());

  function run(state: ScreenState): SniperRun {
    const run = computeSniperTargets(sniper, sources, {
      history: state.history,
      tour: state.tour,
      spinId,
      paused: state.paused,
      capitalCurrent: state.capitalCurrent,
      capitalOrigin: state.capitalOrigin,
      mode,
      fixedCount: fixedCount(sniperMethod(state)),
      now: clock.now(),
      saveMemory: memory.save,
    });
    if (run.heatLock) heatLock = run.heatLock;
    return { ...run, targets: cleanTargets(run.targets) };
  }

  /** The sequential test decides whether the run's targets are staked or only watched (a virtual set). */
  function gate(state: ScreenState, targets: number[], confidence: number): { targets: number[]; virtualNumbers?: number[] } {
    const { hitRate, sequentialTest } = models;
    const observations = hitRate.observations;
    const decision = sequentialTest.decision();
    const logLR = sequentialTest.logLR.toFixed(3);
    const watch = (why: string) => {
      log.debug(() => `[SPRT v13.3] 👻 GHOST: ${why} → observation sans mise (virtual: ${targets.join(',')})`);
      return { targets: [], virtualNumbers: targets };
    };
    const warmingUp = observations < WARMUP_OBSERVATIONS;
    const edge = () => log.debug(() => `[SPRT v11.0] EDGE CONFIRMED: logLR=${logLR} > ${sequentialTest.upperBound.toFixed(3)} -> betting live`);

    if (mode === 'bouclier') {
      if (!warmingUp && decision === 'edge') {
        edge();
        return { targets };
      }
      return watch(`🛡️ ${warmingUp ? `warmup ${observations}/${WARMUP_OBSERVATIONS}` : decision} (logLR=${logLR})`);
    }
    if (warmingUp) {
      log.debug(() => `[SPRT v11.0] Warmup: ${observations}/${WARMUP_OBSERVATIONS} observations`);
      return { targets };
    }
    if (decision === 'random') return watch(`H0 accepted (logLR=${logLR})`);
    if (decision === 'edge') {
      edge();
      return { targets };
    }
    const verdict = defensiveTest(models, targets.length || 7, confidence);
    if (verdict) {
      state.martingaleLevel = 1;
      state.accumulatedLoss = 0;
      log.info(`[DEFENSIVE v12.2] ⚠️ ${describeVerdict(verdict)}`);
    }
    log.debug(() => `[SPRT v11.0] UNDECIDED: betting live${verdict ? ' [DEFENSIVE]' : ''}`);
    return { targets };
  }

  /**
   * The targets become SNIPER's numbers, and SNIPER comes on when there are some (no exclusivity rules).
   * Without targets it plays nothing but is not switched off here: what it staked on the spin being
   * played is still to be counted.
   */
  function inject(state: ScreenState, targets: number[]): void {
    const method = sniperMethod(state);
    if (!method) return;
    method.fixedNumbers = targets;
    if (targets.length > 0) method.enabled = true;
  }

  /**
   * Step 7 in automatic mode: the targets for the next spin, and the set that was watched for x (the spin's
   * outcome for the models when nothing was staked on it).
   */
  function automaticTargets(state: ScreenState, x: number): AutoTargeting {
    const watched = watching;
    if (trigger && trigger.number === x) {
      watching = trigger.watched;
      return withWatched({ targets: [...trigger.targets] }, watched);
    }
    let staked: { targets: number[]; virtualNumbers?: number[] };
    if (heatLock && heatLock.turns > 0 && heatLock.numbers.length > 0) {
      const numbers = cleanTargets(heatLock.numbers);
      log.info(`[AUTO] 🔥 HEAT MODE: ${heatLock.turns} tour(s) restant(s) sur ${numbers.join(',')}`);
      heatLock.turns -= 1;
      // The next run judges what was played on this spin.
      sniper.lastPredictions = numbers;
      sniper.predictedAt = spinId;
      // 🛡️ stakes nothing without an edge, a locked win included.
      staked = mode === 'bouclier' ? gate(state, numbers, sniper.confidence) : { targets: numbers };
    } else {
      // A spent lock is forgotten before the run, which may lock a new win.
      heatLock = null;
      const { targets, confidence } = run(state);
      staked = gate(state, targets, confidence);
    }
    watching = staked.virtualNumbers ?? null;
    trigger = { number: x, targets: staked.targets, watched: watching };
    inject(state, staked.targets);
    const shown = sniper.confidence === 0 ? 50 : sniper.confidence;
    log.debug(() => `[AUTO] 🎯 Cible verrouillée: ${staked.targets.join(',')} | Conf: ${shown}%`);
    return withWatched({ targets: staked.targets }, watched);
  }

  /** A dealer change: the session learning's throws, the malus and most of the hit rate are forgotten. */
  function newDealer(): void {
    if (!automatic) log.info('[SNIPER] Reset suite au changement de croupier');
    trackers.learning.clearDistances();
    models.malus.reset();
    models.hitRate.softReset(0.3);
    if (!automatic) return;
    sniper.streak = { wins: 0, losses: 0 };
    log.info('[SNIPER AUTO] Reset session learning suite au changement de croupier');
    log.info('[SNIPER AUTO] Malus + Bayes reset pour nouveau croupier');
  }

  /** A run whose targets go on the SNIPER method at once (manual mode and "Générer"); answers the targets. */
  function regenerate(state: ScreenState): number[] {
    const { targets } = run(state);
    inject(state, targets);
    if (targets.length === 0) {
      const method = sniperMethod(state);
      if (method) method.enabled = false;
    }
    if (trigger) trigger = { ...trigger, targets, watched: null };
    watching = null;
    changed();
    return targets;
  }

  function reportInjection(state: ScreenState, targets: number[]): void {
    log.info(`[SNIPER] ✅ INJECTION KELLY FORCÉE: ${targets.join(',')} | coveredNumbers sync: ${coveredNumbers(state.methods, state).size}`);
  }

  function setAutomatic(on: boolean): void {
    if (on === automatic) return;
    automatic = on;
    // Switched back on, the next number runs afresh whatever it is.
    if (on) trigger = null;
    log.info(`[AUTO-SNIPER] Mode ${on ? 'ACTIVÉ' : 'DÉSACTIVÉ'}`);
  }

  /** What the stake plan makes of AUTO-BET's numbers when the player holds automatic staking to a probable edge. */
  function edgeNotice(state: ScreenState): string | null {
    const method = sniperMethod(state);
    if (!automatic || state.edgeLevel === null || !method?.enabled) return null;
    const numbers = methodNumbers(method, state);
    return numbers.length === 0 ? null : holdToEdge(numbers, state.history, state.edgeLevel).notice;
  }

  const engine: SniperEngine = {
    name: 'sniper',
    // AUTO-BET picks SNIPER's numbers for every spin.
    autoPicks: (method) => automatic && isSniper(method),
    afterHistory() {
      spinId += 1;
    },
    targets({ state, n }) {
      return automatic ? automaticTargets(state, n) : null;
    },
    afterSpin({ state }) {
      const method = sniperMethod(state);
      if (!method?.enabled || state.history.length < 3) return;
      const changedDealer =
        dealerWatch && detector.detectDealerChange(state.history, state.tour, trackers.learning.averageSignatureDistance());
      if (changedDealer) newDealer();
      // Within the spin the screen is drawn once, with these targets, when the handler returns.
      if (!automatic) reportInjection(state, regenerate(state));
    },
    methodToggled(automaticOff) {
      if (!automaticOff || !automatic) return null;
      setAutomatic(false);
      return 'AUTO-BET de SNIPER passé en MANUAL';
    },
    reset(reason) {
      heatLock = null;
      trigger = null;
      watching = null;
      sniper.lastPredictions = [];
      detector.reset();
      if (reason === 'clear') return;
      resetSession(sniper, clock.now());
      log.info('[SNIPER v11.0] Session fully reset (all modules)');
      if (reason === 'account') {
        automatic = true;
        mode = 'auto';
        dealerWatch = true;
      }
      openDealerProfile(sniper, newDealerKey());
    },
    record(): RawRecord {
      return { [RECORD_KEYS.mode]: mode, [RECORD_KEYS.dealerWatch]: dealerWatch, [RECORD_KEYS.dealerKey]: sniper.currentDealerKey };
    },
    restore(raw) {
      const savedMode = raw[RECORD_KEYS.mode];
      if ((SNIPER_MODES as readonly unknown[]).includes(savedMode)) mode = savedMode as SniperMode;
      const watch = raw[RECORD_KEYS.dealerWatch];
      if (typeof watch === 'boolean') dealerWatch = watch;
      const key = raw[RECORD_KEYS.dealerKey];
      if (typeof key === 'string' && key.length > 0 && key !== sniper.currentDealerKey) openDealerProfile(sniper, key);
    },
    view(): SniperView {
      return {
        automatic,
        mode,
        dealerWatch,
        dominantMode: sniper.dominantMode,
        signalCount: sniper.signalCount,
        confidence: sniper.confidence,
        cycle: sniper.cycleState,
        sessionNet: sniper.sessionWins - sniper.sessionLosses,
        streak: { ...sniper.streak },
        recoveryLevel: sniper.recoveryLevel,
        warning: sniperWarning(sniper),
        ghost: watching !== null,
        edgeNotice: edgeNotice(currentState()),
      };
    },
  };

  const actions: SniperActions = {
    async generate() {
      const state = currentState();
      if (state.busy) return;
      if (state.history.length < 3) {
        log.info('[SNIPER] Ajoute au moins 3 spins.');
        return;
      }
      state.busy = true;
      changed();
      try {
        const targets = regenerate(state);
        // Lets the screen take the new numbers before they are reported.
        await Promise.resolve();
        reportInjection(state, targets);
      } finally {
        state.busy = false;
        changed();
      }
    },
    toggleAutomatic() {
      setAutomatic(!automatic);
      changed();
    },
    setAutomatic(on) {
      setAutomatic(on);
      changed();
    },
    setMode(next) {
      mode = next;
      changed();
    },
    cycleCount() {
      const method = sniperMethod(currentState());
      if (!method) return;
      const counts: readonly number[] = FIXED_COUNTS;
      method.maxNumbers = counts[(counts.indexOf(fixedCount(method)) + 1) % counts.length];
      changed();
    },
    toggleDealerWatch() {
      dealerWatch = !dealerWatch;
      changed();
    },
    newSession() {
      resetSession(sniper, clock.now());
      resetSniperSession(models, currentState().capitalCurrent);
      log.info('[SNIPER v11.0] Session fully reset (all modules)');
      changed();
    },
  };

  return {
    engine,
    actions,
    sniper,
    get heatLock() {
      return heatLock;
    },
    useTable(table) {
      memory.use(table);
      // The next number follows the new table's last one, not the number that triggered the last run.
      trigger = null;
    },
  };
}

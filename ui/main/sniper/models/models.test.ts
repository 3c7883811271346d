import { beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../../log';
import { numbersIn } from '../../testing/fakes';
import { seededRandom } from '../../testing/random';
import { CalibrationModel, extractFeatures } from './calibration';
import { CATEGORIES, CategoryArms } from './categoryArms';
import { CategoryMalus } from './categoryMalus';
import { ChangeDetector } from './changeDetector';
import { DrawdownGuard } from './drawdownGuard';
import { HitRateModel, erf, normalCdf } from './hitRate';
import { type Models, createModels, defensiveTest, resetSniperSession, updateOutcome } from './models';
import { beta, gamma } from './random';
import { SequentialTest } from './sequentialTest';
import { SignalValidator } from './signalValidator';

beforeAll(() => setLogSink(null));

describe('hit-rate model', () => {
  it('starts with a 90 % lower bound of about 0.214 and 4 observations', () => {
    const model = new HitRateModel();
    expect(model.lowerBound90()).toBeCloseTo(0.5 - 1.28 * Math.sqrt(4 / (16 * 5)), 10);
    expect(model.lowerBound90()).toBeCloseTo(0.214, 3);
    expect(model.observations).toBe(4);
    expect(model.expected).toBe(0.189);
  });

  it('computes erf with the Abramowitz–Stegun coefficients', () => {
    for (const [x, exact] of [
      [0, 0],
      [0.5, 0.5204998778],
      [1, 0.8427007929],
      [-1, -0.8427007929],
      [2, 0.995322265],
    ]) {
      expect(Math.abs(erf(x) - exact)).toBeLessThan(1.5e-7);
    }
    expect(normalCdf(0)).toBe(0.5);
    expect(normalCdf(1.96)).toBeCloseTo(0.975, 3);
  });

  it.each([
    // [hits, misses, coverage, edge probability range, Kelly multiplier]
    [0, 30, 7, [0, 0.1], 0],
    [20, 10, 7, [0.8, 1], 1.25],
  ])('with %i hits and %i misses on %i numbers', (hits, misses, coverage, [low, high], kelly) => {
    const model = new HitRateModel();
    model.setCoverage(coverage);
    for (let i = 0; i < hits; i++) model.update(true);
    for (let i = 0; i < misses; i++) model.update(false);
    expect(model.edgeProbability()).toBeGreaterThanOrEqual(low);
    expect(model.edgeProbability()).toBeLessThanOrEqual(high);
    expect(model.kellyMultiplier()).toBe(kelly);
  });

  it('blends the posterior rate with the fair rate by the weight of the evidence, and soft-resets towards the prior', () => {
    const model = new HitRateModel();
    // Unset coverage: k = 5; w = 4 → g = 0.04, m = 0.5, scaled = min(0.95, 0.5 × 7 / 5) = 0.7.
    expect(model.posteriorHitRate(7)).toBeCloseTo(0.04 * 0.7 + 0.96 * (7 / 37), 12);
    for (let i = 0; i < 6; i++) model.update(true);
    for (let i = 0; i < 10; i++) model.update(false);
    model.softReset(0.5);
    expect([model.alpha, model.beta]).toEqual([5, 7]);
    expect(model.credibleIntervalWidth()).toBeCloseTo(2 * 1.645 * Math.sqrt(35 / (144 * 13)), 12);
  });
});

describe('sequential test', () => {
  it('moves by about +0.0762 on a hit and −0.0186 on a miss with 7 numbers, between bounds of +2.773 and −1.558', () => {
    const test = new SequentialTest();
    expect(test.upperBound).toBeCloseTo(2.773, 3);
    expect(test.lowerBound).toBeCloseTo(-1.558, 3);
    test.add(true, 7);
    const afterHit = test.logLR;
    expect(afterHit).toBeCloseTo(0.0762, 4);
    test.add(false, 7);
    expect(test.logLR - afterHit).toBeCloseTo(-0.0186, 4);
    expect(test.count).toBe(2);
  });

  it('decides edge and random at the bounds', () => {
    const edge = new SequentialTest();
    while (edge.decision() === 'undecided') edge.add(true, 7);
    expect(edge.decision()).toBe('edge');
    expect(edge.count).toBe(Math.ceil(edge.upperBound / Math.log((7 / 36) * 1.05 * (37 / 7))));
    const random = new SequentialTest();
    while (random.decision() === 'undecided') random.add(false, 7);
    expect(random.decision()).toBe('random');
  });

  it.each([0, 37, Number.NaN])('learns nothing from an outcome with %s numbers in play', (w) => {
    const test = new SequentialTest();
    test.add(true, w);
    test.add(false, w);
    expect([test.logLR, test.count]).toEqual([0, 0]);
  });
});

describe('change detector', () => {
  it('never fires before its 25th observation', () => {
    const detector = new ChangeDetector();
    for (let i = 0; i < 24; i++) {
      detector.add(18);
      expect(detector.changeDetected()).toBe(false);
    }
  });

  it('fires on a lasting shift and stays silent within 40 observations of its last alarm', () => {
    const detector = new ChangeDetector();
    const fired: number[] = [];
    for (let i = 1; i <= 200; i++) {
      detector.add(i <= 60 ? 0 : 18);
      if (detector.changeDetected()) {
        fired.push(detector.count);
        detector.reset();
      }
    }
    expect(fired.length).toBeGreaterThan(1);
    expect(fired[0]).toBeGreaterThan(60);
    for (let i = 1; i < fired.length; i++) expect(fired[i] - fired[i - 1]).toBeGreaterThanOrEqual(40);
    detector.fullReset();
    expect(detector).toMatchObject({ upper: 0, lower: 0, target: 0, count: 0, lastAlarm: 0 });
  });
});

describe('category arms', () => {
  it('gives Beta samples whose mean over many seeded draws is close to α / (α + β)', () => {
    const random = seededRandom(42);
    for (const [a, b] of [
      [2, 8],
      [5, 3],
      [0.5, 0.7],
    ]) {
      let sum = 0;
      const draws = 20000;
      for (let i = 0; i < draws; i++) sum += beta(a, b, random);
      expect(sum / draws).toBeCloseTo(a / (a + b), 2);
    }
  });

  it('draws gamma variates with the mean of their shape, below 1 too', () => {
    const random = seededRandom(7);
    for (const shape of [0.3, 1, 4.5]) {
      let sum = 0;
      for (let i = 0; i < 20000; i++) sum += gamma(shape, random);
      expect(sum / 20000).toBeCloseTo(shape, 1);
    }
  });

  it('normalises the weights, updates and decays the arms', () => {
    const arms = new CategoryArms(seededRandom(1));
    const weights = arms.sampleWeights();
    expect(Object.keys(weights)).toEqual([...CATEGORIES]);
    expect(Object.values(weights).reduce((s, w) => s + w, 0)).toBeCloseTo(1, 12);

    for (let i = 0; i < 59; i++) arms.update('MARKOV', true);
    expect(arms.arms.MARKOV).toEqual({ alpha: 61, beta: 8, pulls: 59 });
    arms.update('MARKOV', true); // pull 60: above 50 and a multiple of 20
    expect(arms.arms.MARKOV.alpha).toBeCloseTo(1 + 61 * 0.95, 12);
    arms.softReset();
    expect(arms.arms.VOISINS).toEqual({ alpha: 1.5, beta: 4.5, pulls: 0 });
    arms.reset();
    expect(arms.arms.MARKOV).toEqual({ alpha: 2, beta: 8, pulls: 0 });
  });

  it('takes its draws from the source handed in', () => {
    const a = new CategoryArms(seededRandom(3)).sampleWeights();
    const b = new CategoryArms(seededRandom(3)).sampleWeights();
    const c = new CategoryArms(seededRandom(4)).sampleWeights();
    expect(a).toEqual(b);
    expect(a).not.toEqual(c);
  });
});

describe('calibration model', () => {
  it('maps the raw values to features', () => {
    expect(
      extractFeatures({
        neighborsZ: 1.5,
        sectorZ: null,
        momentumZ: Number.NaN,
        hasRepeat: true,
        signalCount: 2,
        dealerConsistency: 80,
        biasLevel: 'Moderate',
        streakWins: 7,
        streakLosses: 4,
        markovConf: 30,
        sigConf: 45,
      }),
    ).toEqual({
      neighborsZ: 0.5,
      sectorZ: 0,
      momentumZ: 0,
      hotZoneZ: 0,
      hasRepeat: 1,
      signalCount: 0.5,
      dealerConsistency: 0.8,
      biasLevel: 0.5,
      streakWins: 1,
      streakLosses: -0.4,
      markovConf: 0.3,
      sigConf: 0.45,
    });
  });

  it('learns by the update rule and keeps its Brier score and the last 200 pairs', () => {
    const model = new CalibrationModel();
    expect(model.brierScore()).toBe(1);
    const features = extractFeatures({ hasRepeat: true, signalCount: 4, dealerConsistency: 50, biasLevel: 'STRONG', streakWins: 0, streakLosses: 0, markovConf: 0, sigConf: 0 });
    const p = model.predict(features);
    expect(p).toBeCloseTo(1 / (1 + Math.exp(1.85)), 12);
    model.update(features, true);
    expect(model.weights.hasRepeat).toBeCloseTo(-0.01 * (p - 1), 12);
    expect(model.bias).toBeCloseTo(-1.85 * 0.995 - 0.01 * (p - 1), 12);
    expect(model.brierScore()).toBeCloseTo((p - 1) ** 2, 12);
    for (let i = 0; i < 300; i++) model.update(features, i % 3 === 0);
    expect(model.history).toHaveLength(200);
    model.reset();
    expect(model).toMatchObject({ bias: -0.5, updates: 0, history: [] });
    expect(model.brierScore()).toBe(1);
  });
});

describe('signal validator', () => {
  it('switches a signal off for 30 tours at a Brier score of 0.31 after 20 updates, then judges it again', () => {
    const validator = new SignalValidator();
    // (q − y)² = 0.31 on every miss with q = √0.31.
    for (let i = 0; i < 19; i++) validator.update('sector', Math.sqrt(0.31), false);
    expect(validator.isEnabled('sector', 100)).toBe(true);
    validator.update('sector', Math.sqrt(0.31), false);
    expect(validator.brierScore('sector')).toBeCloseTo(0.31, 12);

    expect(validator.isEnabled('sector', 100)).toBe(false);
    expect(validator.isEnabled('sector', 129)).toBe(false);
    // Tour 130: judged again, still unreliable, off again until 160.
    expect(validator.isEnabled('sector', 130)).toBe(false);
    expect(validator.records.sector.disabledUntil).toBe(160);
    // Good outcomes bring it back once the 30 tours are over.
    for (let i = 0; i < 200; i++) validator.update('sector', 0.05, false);
    expect(validator.isEnabled('sector', 159)).toBe(false);
    expect(validator.isEnabled('sector', 160)).toBe(true);
  });

  it('ignores unknown signals and gives no score before 5 outcomes', () => {
    const validator = new SignalValidator();
    validator.update('cluster', 0.9, false);
    expect(validator.isEnabled('cluster', 1)).toBe(true);
    for (let i = 0; i < 4; i++) validator.update('markov', 0.9, false);
    expect(validator.brierScore('markov')).toBeNull();
    validator.update('markov', 0.9, false);
    expect(validator.brierScore('markov')).toBeCloseTo(0.81, 12);
  });

  it('fades its counts past 50 outcomes', () => {
    const validator = new SignalValidator();
    for (let i = 0; i < 51; i++) validator.update('repeat', 0.5, true);
    expect(validator.records.repeat.count).toBeCloseTo(51 * 0.98, 12);
  });
});

describe('drawdown guard', () => {
  it.each([
    [300, 1],
    [270, 0.75],
    [260, 0.5],
    [240, 0.25],
    [200, 0.1],
  ])('from a peak of 300 at %i the sizing multiplier is %f', (capital, multiplier) => {
    const guard = new DrawdownGuard();
    guard.update(300);
    guard.update(capital);
    expect(guard.sizingMultiplier()).toBe(multiplier);
    expect(guard.maxDrawdown).toBeCloseTo((300 - capital) / 300, 12);
  });

  it('has no drawdown without a peak', () => {
    const guard = new DrawdownGuard();
    guard.update(-20);
    expect([guard.peak, guard.drawdown]).toEqual([0, 0]);
  });
});

describe('category malus', () => {
  it('never drops below 0.75, and one hit brings 0.75 back to 1', () => {
    const malus = new CategoryMalus();
    for (let i = 0; i < 10; i++) malus.outcome('SECTEUR', false, 80);
    expect(malus.multiplier('SECTEUR')).toBe(0.75);
    expect(malus.records.SECTEUR.failures).toBe(10);
    malus.outcome('SECTEUR', false, 69); // below 70: no failure counted
    expect(malus.records.SECTEUR.failures).toBe(10);
    malus.outcome('SECTEUR', true, 80);
    expect(malus.multiplier('SECTEUR')).toBe(1);
    expect(malus.multiplier('VOISINS')).toBe(1);
  });
});

describe('outcome update', () => {
  const outcome = (hit: boolean, distance: number | null = 3) => ({ hit, inPlay: 7, distance, capital: 300, tour: 1 });

  it('teaches the SNIPER-fed models only when SNIPER left what they need', () => {
    const models = createModels(seededRandom(1));
    updateOutcome(models, outcome(true));
    expect([models.hitRate.alpha, models.hitRate.expected]).toEqual([3, 7 / 37]);
    expect(models.sequentialTest.count).toBe(1);
    expect(models.changeDetector.count).toBe(1);
    expect(models.drawdown.peak).toBe(300);
    expect(models.calibration.updates).toBe(0);
    expect(models.arms.arms.SECTEUR.pulls).toBe(0);
    expect(models.validator.records.sector.count).toBe(0);

    models.sniper = {
      category: 'SECTEUR',
      features: extractFeatures({ hasRepeat: false, signalCount: 2, dealerConsistency: 0, biasLevel: null, streakWins: 0, streakLosses: 0, markovConf: 0, sigConf: 0 }),
      dominantMode: 'sector',
      confidence: 75,
      activeSignals: ['sector', 'momentum', 'cluster'],
      hasPredictions: true,
    };
    updateOutcome(models, outcome(false, null));
    expect(models.changeDetector.count).toBe(1);
    expect(models.calibration.updates).toBe(1);
    expect(models.arms.arms.SECTEUR).toEqual({ alpha: 2, beta: 9, pulls: 1 });
    expect(models.validator.records.sector.count).toBe(2); // as the mode and as an active signal
    expect(models.validator.records.momentum.count).toBe(1);
    expect(models.malus.records.SECTEUR.failures).toBe(1);
  });

  it('resets the detector, softens the hit rate and the arms and restarts the test on a dealer change', () => {
    const models = createModels(seededRandom(1));
    for (let i = 0; i < 30; i++) models.hitRate.update(true);
    let i = 0;
    while (models.changeDetector.lastAlarm === 0 && i < 200) updateOutcome(models, outcome(true, i++ < 30 ? -10 : 18));
    expect(models.changeDetector.lastAlarm).toBeGreaterThan(30);
    expect([models.changeDetector.upper, models.changeDetector.lower]).toEqual([0, 0]);
    expect(models.sequentialTest).toMatchObject({ logLR: 0, count: 0 });
    expect(models.hitRate.alpha).toBeLessThan(2 + 30 + i);
  });

  it('keeps every value finite over any long run of outcomes', () => {
    const random = seededRandom(99);
    const models = createModels(random);
    models.sniper = { ...models.sniper, category: 'PATTERN', dominantMode: 'repeat', confidence: 90, activeSignals: ['repeat'], hasPredictions: true };
    for (let i = 0; i < 5000; i++) {
      const inPlay = [0, 1, 7, 18, 36, 37][i % 6];
      models.sniper.features = extractFeatures({
        neighborsZ: random() * 40 - 20,
        hasRepeat: i % 2 === 0,
        signalCount: i % 5,
        dealerConsistency: 100,
        biasLevel: 'STRONG',
        streakWins: i % 9,
        streakLosses: i % 13,
        markovConf: 100,
        sigConf: 100,
      });
      updateOutcome(models, { hit: random() < 0.9, inPlay, distance: Math.round(random() * 36) - 18, capital: 300 - i, tour: i });
      models.arms.sampleWeights();
    }
    expect(numbersIn(models).every(Number.isFinite)).toBe(true);
    expect(Object.values(models.arms.sampleWeights()).every(Number.isFinite)).toBe(true);
  });
});

describe('resets and the defensive test', () => {
  function taught(): Models {
    const models = createModels(seededRandom(5));
    for (let i = 0; i < 40; i++) updateOutcome(models, { hit: i % 9 === 0, inPlay: 7, distance: 4, capital: 300 - i, tour: i });
    models.malus.outcome('VOISINS', false, 90);
    return models;
  }

  it('starts a SNIPER session over, keeping the malus', () => {
    const models = taught();
    resetSniperSession(models, 250);
    expect(models.hitRate).toMatchObject({ alpha: 2, beta: 2 });
    expect(models.sequentialTest.logLR).toBe(0);
    expect(models.changeDetector.count).toBe(0);
    expect(models.drawdown).toMatchObject({ peak: 250, drawdown: 0, maxDrawdown: 0 });
    expect(models.malus.multiplier('VOISINS')).toBeLessThan(1);
  });

  it('goes defensive when the test leans to chance and the lower bound is low', () => {
    const models = createModels();
    expect(defensiveTest(models, 5, 0)).toBeNull(); // logLR 0
    for (let i = 0; i < 10; i++) updateOutcome(models, { hit: false, inPlay: 7, distance: null, capital: 300, tour: i });
    // logLR < 0, LB = 2/14 − 1.28 sd ≈ 0.02 < 0.8 × 7/37.
    expect(defensiveTest(models, 7, 50)?.reason).toBe('STRONG RANDOM');

    const low = createModels();
    low.sequentialTest.logLR = -0.01;
    // At the prior LB ≈ 0.214: above 0.8 r and below r = 9/37 ≈ 0.243.
    expect(defensiveTest(low, 9, 30)).toBeNull();
    expect(defensiveTest(low, 9, 20)?.reason).toBe('LOW CONF');
  });
});

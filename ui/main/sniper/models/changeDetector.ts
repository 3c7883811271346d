// Two-sided CUSUM over the dealer's signed throw distance: a lasting shift away from its running mean says
// another dealer (or another throw) took over.

export class ChangeDetector {
  static readonly THRESHOLD = 15;
  static readonly DRIFT = 1.5;
  static readonly MIN_OBSERVATIONS = 25;
  static readonly COOL_DOWN = 40;
  static readonly SMOOTHING = 0.05;

  upper = 0;
  lower = 0;
  /** Exponential mean of the distances. */
  target = 0;
  count = 0;
  lastAlarm = 0;

  /** x: the signed wheel distance from the previous number to the new one (−18 to 18). */
  add(x: number): void {
    this.count += 1;
    this.target = ChangeDetector.SMOOTHING * x + (1 - ChangeDetector.SMOOTHING) * this.target;
    if (this.count < ChangeDetector.MIN_OBSERVATIONS) return;
    const d = x - this.target;
    this.upper = Math.max(0, this.upper + d - ChangeDetector.DRIFT);
    this.lower = Math.max(0, this.lower - d - ChangeDetector.DRIFT);
  }

  changeDetected(): boolean {
    return (
      this.count >= ChangeDetector.MIN_OBSERVATIONS &&
      this.count - this.lastAlarm >= ChangeDetector.COOL_DOWN &&
      (this.upper > ChangeDetector.THRESHOLD || this.lower > ChangeDetector.THRESHOLD)
    );
  }

  /** After an alarm: the sums start again and the cool-down runs from here. */
  reset(): void {
    this.upper = 0;
    this.lower = 0;
    this.lastAlarm = this.count;
  }

  fullReset(): void {
    Object.assign(this, new ChangeDetector());
  }
}

// How far the capital has fallen from its peak, and the stake multiplier that follows (Kelly sizing only).

export class DrawdownGuard {
  peak = 0;
  /** 0 to 1: share of the peak lost. */
  drawdown = 0;
  maxDrawdown = 0;

  update(capital: number): void {
    if (!Number.isFinite(capital)) return;
    if (capital > this.peak) this.peak = capital;
    this.drawdown = this.peak > 0 ? (this.peak - capital) / this.peak : 0;
    this.maxDrawdown = Math.max(this.maxDrawdown, this.drawdown);
  }

  sizingMultiplier(): number {
    const d = this.drawdown;
    if (d <= 0.05) return 1;
    if (d <= 0.1) return 0.75;
    if (d <= 0.15) return 0.5;
    if (d <= 0.25) return 0.25;
    return 0.1;
  }

  /** Starts again from this capital as the peak (none for a capital of 0 or less). */
  reset(capital: number): void {
    this.peak = Number.isFinite(capital) && capital > 0 ? capital : 0;
    this.drawdown = 0;
    this.maxDrawdown = 0;
  }
}

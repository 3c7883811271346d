// The embedded cloud's failure switch: tests make the next operations fail as the hosted service
// would, each part of the cloud asking it for its own kind of error.
import { CloudError } from '../service';

export type FailureMode = 'permission-denied' | 'network';

/** Which part of the cloud an operation belongs to: the error codes differ between them. */
export type FailureArea = 'auth' | 'store' | 'functions';

export class FailureSwitch {
  private failure: { mode: FailureMode; remaining: number } | null = null;

  /**
   * "permission-denied" fails the document store and functions, "network" everything (sign-in
   * included); `times` limits it to that many operations; `null` turns it off.
   */
  set(mode: FailureMode | null, times = Infinity): void {
    this.failure = mode ? { mode, remaining: times } : null;
  }

  /** The error the next operation of `area` fails with, counting it, or null. */
  take(area: FailureArea): CloudError | null {
    const failure = this.failure;
    if (!failure || (area === 'auth' && failure.mode === 'permission-denied')) return null;
    if (--failure.remaining <= 0) this.failure = null;
    if (failure.mode === 'network') {
      if (area === 'auth') return new CloudError('auth/network-request-failed', 'Erreur réseau');
      if (area === 'functions') return new CloudError('functions/unavailable', 'Service injoignable');
      return new CloudError('unavailable', 'Service injoignable');
    }
    return area === 'functions'
      ? new CloudError('functions/permission-denied', 'Accès refusé')
      : new CloudError('permission-denied', 'Accès refusé');
  }
}

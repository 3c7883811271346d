// The access rules of the embedded cloud, the same as firebase/firestore.rules: a signed-in
// player reads and writes everything under users/{own uid} except the referral record, which
// they may read and create once with every figure at zero (only the server functions change its
// figures); the shared methods and admin/settings are read-only; nothing else is open.
import { isFreshReferralRecord } from '../../firebase/functions/src/logic';
import type { DocumentData } from './service';

export type Access = 'read' | 'create' | 'update' | 'delete';

/**
 * May `uid` do `access` on `path` (a document, or a collection for reads)? `created` is the
 * document a create would store, times already as Dates.
 */
export function isAllowed(uid: string | null, path: string, access: Access, created?: DocumentData): boolean {
  if (!uid) return false;
  const [first, second, collection, id, ...deeper] = path.split('/');
  if (first === 'users' && second === uid) {
    if (collection !== 'affiliate') return true;
    if (id !== 'data' || deeper.length > 0) return false;
    return access === 'read' || (access === 'create' && created !== undefined && isFreshReferralRecord(created));
  }
  if (access !== 'read') return false;
  return first === 'methods' || path === 'admin/settings';
}

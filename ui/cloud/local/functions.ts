// The embedded cloud's callable functions: a registry run with the caller's uid and rule-free access to
// the store, answering with the hosted callable error codes, and the hosted engine's own server
// behaviours (firebase/functions) on the same rules.
import {
  DELETE_ACCOUNT_DATA_FUNCTION,
  RECORD_SPIN_FUNCTION,
  REQUEST_WITHDRAWAL_FUNCTION,
  Refusal,
  acceptSpinRecord,
  accountRoot,
  affiliateDocument,
  planWithdrawal,
  pnlEntriesCollection,
  pnlEntriesFromSummary,
  pnlSummaryOwner,
  signedInCaller,
  spinsCollection,
  type WithdrawalRequest,
} from '../../../firebase/functions/src/logic';
import { CloudError, type DocumentData } from '../service';
import type { LocalCloudAdmin, WriteTrigger } from './documents';
import type { FailureSwitch } from './failures';
import { SERVER_TIMESTAMP, randomId } from './values';

export interface CallContext {
  /** The caller's uid, or null when nobody is signed in. */
  uid: string | null;
  /** Rule-free access to the store, as a server-side function has. */
  admin: LocalCloudAdmin;
}

export type CallableHandler = (data: Record<string, unknown>, context: CallContext) => unknown;

export interface FunctionsDeps {
  /** Resolves once the store has loaded. */
  database: () => Promise<unknown>;
  failures: FailureSwitch;
  uid: () => string | null;
  admin: LocalCloudAdmin;
}

export class LocalFunctions {
  private readonly handlers = new Map<string, CallableHandler>();

  constructor(private readonly deps: FunctionsDeps) {}

  register(name: string, handler: CallableHandler): void {
    this.handlers.set(name, handler);
  }

  /** Runs `name` on a JSON copy of `data`; its answer comes back as JSON too, as over the network. */
  async call(name: string, data: Record<string, unknown>): Promise<unknown> {
    await this.deps.database();
    const failure = this.deps.failures.take('functions');
    if (failure) throw failure;
    const handler = this.handlers.get(name);
    if (!handler) throw new CloudError('functions/not-found', `Fonction inconnue: ${name}`);
    const payload = JSON.parse(JSON.stringify(data ?? {})) as Record<string, unknown>;
    try {
      const answer = await handler(payload, { uid: this.deps.uid(), admin: this.deps.admin });
      return answer === undefined ? null : JSON.parse(JSON.stringify(answer));
    } catch (error) {
      if (error instanceof CloudError) throw error;
      throw new CloudError('functions/internal', 'Erreur interne de la fonction');
    }
  }
}

/** Runs a callable's rules; a Refusal reaches the page as the hosted callable error of that code. */
async function refusalsAnswered<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    if (error instanceof Refusal) throw new CloudError(`functions/${error.code}`, error.message);
    throw error;
  }
}

/** quintarRecordSpin: keeps each record under the caller's own documents. */
function recordSpin(data: Record<string, unknown>, { uid, admin }: CallContext): Promise<unknown> {
  return refusalsAnswered(async () => {
    const fields = acceptSpinRecord(uid, data);
    await admin.setDoc([...spinsCollection(uid as string), randomId(20)].join('/'), { ...fields, createdAt: SERVER_TIMESTAMP });
    return { ok: true };
  });
}

/** requestWithdrawal: the referral earnings move to pending in one step with the request. */
function requestWithdrawal({ uid, admin }: CallContext, now: number): Promise<unknown> {
  return refusalsAnswered(async () => {
    const caller = signedInCaller(uid, 'demander un retrait');
    let request: WithdrawalRequest | null = null;
    await admin.transact(affiliateDocument(caller).join('/'), (record) => {
      const plan = planWithdrawal(caller, record, now);
      request = plan.request;
      return { ...record, ...plan.update };
    });
    const { amount, id } = request!;
    return { amount, id };
  });
}

/** deleteAccountData: everything under users/{caller uid}. */
function deleteAccountData({ uid, admin }: CallContext): Promise<unknown> {
  return refusalsAnswered(async () => {
    const caller = signedInCaller(uid, 'supprimer le compte');
    await admin.deleteTree(accountRoot(caller).join('/'));
    return { ok: true };
  });
}

/** The hosted engine's callable functions, by name; `now` is the cloud's clock. */
export function hostedFunctions(now: () => number): [string, CallableHandler][] {
  return [
    [RECORD_SPIN_FUNCTION, recordSpin],
    [REQUEST_WITHDRAWAL_FUNCTION, (_data, context) => requestWithdrawal(context, now())],
    [DELETE_ACCOUNT_DATA_FUNCTION, (_data, context) => deleteAccountData(context)],
  ];
}

/** The hosted engine's trigger: every profit entry of a flushed batch joins the player's pnl_entries list. */
export const appendPnlEntries: WriteTrigger = async (path: string, data: DocumentData | null, { admin }) => {
  const uid = pnlSummaryOwner(path.split('/'));
  if (!uid || !data) return;
  const list = pnlEntriesCollection(uid).join('/');
  await Promise.all(pnlEntriesFromSummary(data).map(({ id, fields }) => admin.setDoc(`${list}/${id}`, fields)));
};

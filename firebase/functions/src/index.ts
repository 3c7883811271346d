// Cloud Functions of Ravoline: thin SDK wiring around the rules in logic.ts.
import { initializeApp } from 'firebase-admin/app';
import { FieldValue, getFirestore, type Transaction } from 'firebase-admin/firestore';
import { setGlobalOptions } from 'firebase-functions/v2';
import { HttpsError, onCall } from 'firebase-functions/v2/https';
import { onDocumentWritten } from 'firebase-functions/v2/firestore';
import {
  PNL_SUMMARY_DOCUMENT,
  Refusal,
  acceptSpinRecord,
  accountRoot,
  affiliateDocument,
  planWithdrawal,
  pnlEntriesCollection,
  pnlEntriesFromSummary,
  signedInCaller,
  spinsCollection,
} from './logic.js';

setGlobalOptions({ region: 'us-central1' });
initializeApp();
const db = getFirestore();

/** Runs a callable's rules; a Refusal reaches the page as the callable error of the same code. */
async function answering<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    if (error instanceof Refusal) throw new HttpsError(error.code, error.message);
    throw error;
  }
}

export const quintarRecordSpin = onCall((request) =>
  answering(async () => {
    const uid = request.auth?.uid;
    const fields = acceptSpinRecord(uid, request.data);
    await db.collection(spinsCollection(uid as string).join('/')).add({ ...fields, createdAt: FieldValue.serverTimestamp() });
    return { ok: true };
  }),
);

export const quintarAppendPnlEntries = onDocumentWritten(PNL_SUMMARY_DOCUMENT, async (event) => {
  const after = event.data?.after;
  if (!after?.exists) return;
  const entries = db.collection(pnlEntriesCollection(event.params.uid).join('/'));
  await Promise.all(pnlEntriesFromSummary(after.data()).map(({ id, fields }) => entries.doc(id).set(fields)));
});

// The record is read and written in one transaction, so two requests at once cannot both move
// the same earnings: the second sees them at zero and is refused.
export const requestWithdrawal = onCall((request) =>
  answering(async () => {
    const uid = signedInCaller(request.auth?.uid, 'demander un retrait');
    const ref = db.doc(affiliateDocument(uid).join('/'));
    return db.runTransaction(async (transaction: Transaction) => {
      const snapshot = await transaction.get(ref);
      const plan = planWithdrawal(uid, snapshot.exists ? snapshot.data() : null, Date.now());
      transaction.update(ref, plan.update);
      return { amount: plan.request.amount, id: plan.request.id };
    });
  }),
);

// Everything under users/{uid}, sub-collections included (the page cannot list them itself);
// the page deletes the account afterwards.
export const deleteAccountData = onCall((request) =>
  answering(async () => {
    const uid = signedInCaller(request.auth?.uid, 'supprimer le compte');
    await db.recursiveDelete(db.doc(accountRoot(uid).join('/')));
    return { ok: true };
  }),
);

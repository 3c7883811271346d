// Cloud Functions of Ravoline: thin SDK wiring around the rules in logic.ts.
import { initializeApp } from 'firebase-admin/app';
import { FieldValue, getFirestore } from 'firebase-admin/firestore';
import { setGlobalOptions } from 'firebase-functions/v2';
import { HttpsError, onCall } from 'firebase-functions/v2/https';
import { onDocumentWritten } from 'firebase-functions/v2/firestore';
import {
  PNL_SUMMARY_DOCUMENT,
  Refusal,
  acceptSpinRecord,
  pnlEntriesCollection,
  pnlEntriesFromSummary,
  spinsCollection,
} from './logic.js';

setGlobalOptions({ region: 'us-central1' });
initializeApp();
const db = getFirestore();

export const quintarRecordSpin = onCall(async (request) => {
  const uid = request.auth?.uid;
  let fields;
  try {
    fields = acceptSpinRecord(uid, request.data);
  } catch (error) {
    if (error instanceof Refusal) throw new HttpsError(error.code, error.message);
    throw error;
  }
  await db.collection(spinsCollection(uid as string).join('/')).add({ ...fields, createdAt: FieldValue.serverTimestamp() });
  return { ok: true };
});

export const quintarAppendPnlEntries = onDocumentWritten(PNL_SUMMARY_DOCUMENT, async (event) => {
  const after = event.data?.after;
  if (!after?.exists) return;
  const entries = db.collection(pnlEntriesCollection(event.params.uid).join('/'));
  await Promise.all(pnlEntriesFromSummary(after.data()).map(({ id, fields }) => entries.doc(id).set(fields)));
});

// The hosted cloud: Firebase Authentication, Cloud Firestore and callable Cloud Functions through
// the modular web SDK. One app instance for the whole page; the sign-in survives restarts.
import { getApp, getApps, initializeApp, type FirebaseApp } from 'firebase/app';
import {
  browserLocalPersistence,
  createUserWithEmailAndPassword,
  deleteUser,
  EmailAuthProvider,
  indexedDBLocalPersistence,
  initializeAuth,
  onAuthStateChanged,
  reauthenticateWithCredential,
  sendPasswordResetEmail,
  signInWithEmailAndPassword,
  signOut,
  updatePassword,
  updateProfile,
  type Auth,
  type User,
} from 'firebase/auth';
import {
  addDoc,
  collection,
  doc,
  getDoc,
  getDocs,
  getFirestore,
  limit,
  onSnapshot,
  orderBy,
  query,
  serverTimestamp,
  setDoc,
  updateDoc,
  writeBatch,
  type DocumentSnapshot,
  type Firestore,
  type Query,
  type QueryConstraint,
  type QuerySnapshot as FirestoreQuerySnapshot,
} from 'firebase/firestore';
import { getFunctions, httpsCallable, type Functions } from 'firebase/functions';
import { CloudRefs, docRef } from './paths';
import {
  CloudError,
  toCloudError,
  type CloudService,
  type CloudUser,
  type CollectionQuery,
  type CollectionRef,
  type DocRef,
  type DocSnapshot,
  type DocumentData,
  type QuerySnapshot,
  type ServerTimestampSentinel,
  type SetOptions,
  type Unsubscribe,
  type WriteBatch,
} from './service';

/** The build-time settings (RAVOLINE_FIREBASE_*), by their variable suffix. */
export interface FirebaseSettings {
  API_KEY: string;
  AUTH_DOMAIN: string;
  PROJECT_ID: string;
  STORAGE_BUCKET: string;
  MESSAGING_SENDER_ID: string;
  APP_ID: string;
}

export const FUNCTIONS_REGION = 'us-central1';

function appFor(settings: FirebaseSettings): FirebaseApp {
  if (getApps().length > 0) return getApp();
  return initializeApp({
    apiKey: settings.API_KEY,
    authDomain: settings.AUTH_DOMAIN,
    projectId: settings.PROJECT_ID,
    storageBucket: settings.STORAGE_BUCKET,
    messagingSenderId: settings.MESSAGING_SENDER_ID,
    appId: settings.APP_ID,
  });
}

function cloudUser(user: User | null): CloudUser | null {
  return user && { uid: user.uid, email: user.email, displayName: user.displayName };
}

/** Runs an SDK call and reports any failure, thrown or rejected, as a CloudError. */
async function guarded<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    throw toCloudError(error);
  }
}

function docSnapshot(snapshot: DocumentSnapshot): DocSnapshot {
  const exists = snapshot.exists();
  return { id: snapshot.id, path: snapshot.ref.path, exists, data: exists ? (snapshot.data() as DocumentData) : null };
}

function querySnapshot(snapshot: FirestoreQuerySnapshot): QuerySnapshot {
  return { docs: snapshot.docs.map((d) => ({ id: d.id, path: d.ref.path, data: d.data() as DocumentData })) };
}

export class FirebaseCloud extends CloudRefs implements CloudService {
  readonly kind = 'firebase' as const;
  private readonly auth: Auth;
  private readonly db: Firestore;
  private readonly functions: Functions;

  constructor(settings: FirebaseSettings) {
    super();
    const app = appFor(settings);
    this.auth = initializeAuth(app, { persistence: [indexedDBLocalPersistence, browserLocalPersistence] });
    this.db = getFirestore(app);
    this.functions = getFunctions(app, FUNCTIONS_REGION);
  }

  // ---- Authentication ----------------------------------------------------------------------

  currentUser(): CloudUser | null {
    return cloudUser(this.auth.currentUser);
  }

  /** The hosted service keeps nothing on this machine that could be damaged. */
  storageNotice(): null {
    return null;
  }

  onAuthChange(callback: (user: CloudUser | null) => void): Unsubscribe {
    return onAuthStateChanged(this.auth, (user) => callback(cloudUser(user)));
  }

  signIn(email: string, password: string): Promise<CloudUser> {
    return guarded(async () => cloudUser((await signInWithEmailAndPassword(this.auth, email, password)).user)!);
  }

  createAccount(email: string, password: string): Promise<CloudUser> {
    return guarded(async () => cloudUser((await createUserWithEmailAndPassword(this.auth, email, password)).user)!);
  }

  sendPasswordReset(email: string): Promise<void> {
    return guarded(() => sendPasswordResetEmail(this.auth, email));
  }

  signOut(): Promise<void> {
    return guarded(() => signOut(this.auth));
  }

  reauthenticate(email: string, password: string): Promise<void> {
    return guarded(async () => {
      await reauthenticateWithCredential(this.signedInUser(), EmailAuthProvider.credential(email, password));
    });
  }

  updatePassword(newPassword: string): Promise<void> {
    return guarded(() => updatePassword(this.signedInUser(), newPassword));
  }

  updateDisplayName(displayName: string): Promise<void> {
    return guarded(() => updateProfile(this.signedInUser(), { displayName: displayName === '' ? null : displayName }));
  }

  deleteAccount(): Promise<void> {
    return guarded(() => deleteUser(this.signedInUser()));
  }

  private signedInUser(): User {
    const user = this.auth.currentUser;
    if (!user) throw new CloudError('auth/no-current-user', 'Aucun compte connecté');
    return user;
  }

  // ---- Documents ---------------------------------------------------------------------------

  getDoc(ref: DocRef): Promise<DocSnapshot> {
    return guarded(async () => docSnapshot(await getDoc(doc(this.db, ref.path))));
  }

  getDocs(source: CollectionRef | CollectionQuery): Promise<QuerySnapshot> {
    return guarded(async () => querySnapshot(await getDocs(this.sdkQuery(source))));
  }

  setDoc(ref: DocRef, data: DocumentData, options?: SetOptions): Promise<void> {
    return guarded(() => setDoc(doc(this.db, ref.path), data, { merge: options?.merge === true }));
  }

  updateDoc(ref: DocRef, fields: DocumentData): Promise<void> {
    return guarded(() => updateDoc(doc(this.db, ref.path), fields));
  }

  addDoc(source: CollectionRef, data: DocumentData): Promise<DocRef> {
    return guarded(async () => docRef([(await addDoc(collection(this.db, source.path), data)).path]));
  }

  onDoc(ref: DocRef, onNext: (s: DocSnapshot) => void, onError: (e: CloudError) => void): Unsubscribe {
    return onSnapshot(
      doc(this.db, ref.path),
      (snapshot) => onNext(docSnapshot(snapshot)),
      (error) => onError(toCloudError(error)),
    );
  }

  onQuery(
    source: CollectionRef | CollectionQuery,
    onNext: (s: QuerySnapshot) => void,
    onError: (e: CloudError) => void,
  ): Unsubscribe {
    return onSnapshot(
      this.sdkQuery(source),
      (snapshot) => onNext(querySnapshot(snapshot)),
      (error) => onError(toCloudError(error)),
    );
  }

  batch(): WriteBatch {
    const sdkBatch = writeBatch(this.db);
    // The SDK refuses bad data when it is added; like the local cloud, report it at commit.
    let refused: unknown = null;
    const add = (write: () => void) => {
      try {
        write();
      } catch (error) {
        refused ??= error;
      }
      return wrapper;
    };
    const wrapper: WriteBatch = {
      set: (ref, data, options) =>
        add(() => sdkBatch.set(doc(this.db, ref.path), data, { merge: options?.merge === true })),
      update: (ref, fields) => add(() => sdkBatch.update(doc(this.db, ref.path), fields)),
      commit: () =>
        guarded(async () => {
          if (refused) throw refused;
          await sdkBatch.commit();
        }),
    };
    return wrapper;
  }

  serverTimestamp(): ServerTimestampSentinel {
    return serverTimestamp() as unknown as ServerTimestampSentinel;
  }

  private sdkQuery(source: CollectionRef | CollectionQuery): Query {
    if (source.type === 'collection') return collection(this.db, source.path);
    const { orderBy: field, direction, limit: count } = source.options;
    const constraints: QueryConstraint[] = [];
    if (field) constraints.push(orderBy(field, direction ?? 'asc'));
    if (count !== undefined) constraints.push(limit(count));
    return query(collection(this.db, source.collection.path), ...constraints);
  }

  // ---- Callable functions ------------------------------------------------------------------

  call(name: string, data: Record<string, unknown>): Promise<unknown> {
    return guarded(async () => (await httpsCallable(this.functions, name)(data)).data);
  }
}

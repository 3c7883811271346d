// The French sentence shown for a failure of the cloud service: no error code ever reaches the player.
// Codes are those of the hosted service (and of LocalCloud, which answers with the same ones); the document
// store's codes come bare ("permission-denied"), the callable functions' with "functions/".

import { log } from '../log';
import { toCloudError } from './service';

const SENTENCES = new Map<string, string>([
  ['auth/email-already-in-use', 'Cet email est déjà utilisé'],
  ['auth/invalid-email', 'Email invalide'],
  ['auth/weak-password', 'Mot de passe trop faible (min 8 caractères)'],
  ['auth/user-not-found', 'Aucun compte avec cet email'],
  ['auth/wrong-password', 'Mot de passe incorrect'],
  ['auth/too-many-requests', 'Trop de tentatives, réessayez plus tard'],
  ['auth/network-request-failed', 'Erreur réseau'],
  ['auth/invalid-credential', 'Email ou mot de passe incorrect'],
  ['auth/missing-password', 'Saisissez votre mot de passe'],
  ['auth/missing-email', 'Saisissez votre email'],
  ['auth/operation-not-allowed', "Cette opération n'est pas disponible pour ce compte"],
  ['auth/user-disabled', 'Ce compte a été désactivé'],
  ['auth/user-mismatch', 'Ces identifiants ne correspondent pas au compte connecté'],
  ['auth/requires-recent-login', 'Pour votre sécurité, reconnectez-vous puis recommencez'],
  ['auth/no-current-user', "Vous n'êtes plus connecté : reconnectez-vous"],
  ['auth/user-token-expired', 'Votre session a expiré : reconnectez-vous'],
  ['auth/internal-error', 'Le service de connexion a rencontré une erreur, réessayez'],
  ['permission-denied', "Vous n'avez pas accès à ces données"],
  ['unauthenticated', 'Connectez-vous pour continuer'],
  ['unavailable', 'Service injoignable : vérifiez votre connexion et réessayez'],
  ['deadline-exceeded', 'Le service met trop de temps à répondre, réessayez'],
  ['resource-exhausted', 'Trop de demandes, réessayez dans quelques minutes'],
  ['not-found', 'Donnée introuvable'],
  ['already-exists', 'Cette donnée existe déjà'],
  ['invalid-argument', 'Donnée refusée par le service'],
  ['failed-precondition', "Opération impossible pour l'instant"],
  ['aborted', 'Opération interrompue, réessayez'],
  ['cancelled', 'Opération annulée'],
  ['internal', 'Le service a rencontré une erreur, réessayez'],
]);

const UNEXPECTED = 'Une erreur inattendue est survenue, réessayez plus tard';

/**
 * The sentence for a failure. Refusals of our own cloud functions carry a sentence written for the player
 * ("Le retrait est possible à partir de 50€ disponibles"), which is kept.
 */
export function cloudErrorText(error: unknown): string {
  const { code, message } = toCloudError(error);
  const bare = code.startsWith('functions/') ? code.slice('functions/'.length) : code;
  if (code.startsWith('functions/') && ['failed-precondition', 'not-found', 'invalid-argument', 'unauthenticated'].includes(bare) && message) {
    return message;
  }
  const sentence = SENTENCES.get(code) ?? SENTENCES.get(bare);
  if (sentence) return sentence;
  log.warn('[Ravoline] Erreur sans message pour le joueur:', code, message);
  return UNEXPECTED;
}

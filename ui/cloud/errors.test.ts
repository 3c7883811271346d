import { beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../log';
import { cloudErrorText } from './errors';
import { CloudError } from './service';

beforeAll(() => setLogSink(null));

describe('the sentence for a failure', () => {
  it.each([
    // The sign-in screen's own table.
    ['auth/email-already-in-use', 'Cet email est déjà utilisé'],
    ['auth/invalid-email', 'Email invalide'],
    ['auth/weak-password', 'Mot de passe trop faible (min 8 caractères)'],
    ['auth/user-not-found', 'Aucun compte avec cet email'],
    ['auth/wrong-password', 'Mot de passe incorrect'],
    ['auth/too-many-requests', 'Trop de tentatives, réessayez plus tard'],
    ['auth/network-request-failed', 'Erreur réseau'],
    ['auth/invalid-credential', 'Email ou mot de passe incorrect'],
    // Codes beyond it, from the service or the document store.
    ['auth/operation-not-allowed', "Cette opération n'est pas disponible pour ce compte"],
    ['auth/requires-recent-login', 'Pour votre sécurité, reconnectez-vous puis recommencez'],
    ['permission-denied', "Vous n'avez pas accès à ces données"],
    ['functions/unavailable', 'Service injoignable : vérifiez votre connexion et réessayez'],
    // Never the code itself, even for one nobody listed.
    ['auth/quota-exceeded', 'Une erreur inattendue est survenue, réessayez plus tard'],
    ['toString', 'Une erreur inattendue est survenue, réessayez plus tard'],
  ])('%s: %j', (code, sentence) => {
    expect(cloudErrorText(new CloudError(code, 'Firebase: Error (' + code + ').'))).toBe(sentence);
  });

  it("keeps the sentence our cloud functions wrote for the player, and hides anything else's", () => {
    const refusal = new CloudError('functions/failed-precondition', 'Le retrait est possible à partir de 50€ disponibles');
    expect(cloudErrorText(refusal)).toBe('Le retrait est possible à partir de 50€ disponibles');
    expect(cloudErrorText(new Error('boom'))).toBe('Une erreur inattendue est survenue, réessayez plus tard');
    expect(cloudErrorText('bridge unavailable')).toBe('Une erreur inattendue est survenue, réessayez plus tard');
  });
});

// The sign-in screen's rules: which e-mail addresses may be sent, and the French text shown for
// each error code of the authentication service.

const EMAIL_SHAPE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** True when the trimmed text is one run, "@", one run, ".", one run (no spaces, no second "@"). */
export function isValidEmail(text: string): boolean {
  return EMAIL_SHAPE.test(text.trim());
}

const AUTH_ERROR_MESSAGES = new Map<string, string>([
  ['auth/email-already-in-use', 'Cet email est déjà utilisé'],
  ['auth/invalid-email', 'Email invalide'],
  ['auth/weak-password', 'Mot de passe trop faible (min 8 caractères)'],
  ['auth/user-not-found', 'Aucun compte avec cet email'],
  ['auth/wrong-password', 'Mot de passe incorrect'],
  ['auth/too-many-requests', 'Trop de tentatives, réessayez plus tard'],
  ['auth/network-request-failed', 'Erreur réseau'],
  ['auth/invalid-credential', 'Email ou mot de passe incorrect'],
]);

export function authErrorMessage(code: string): string {
  return AUTH_ERROR_MESSAGES.get(code) ?? `Erreur: ${code}`;
}

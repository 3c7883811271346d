// The account tab's rules: what a password change refuses before asking the service, and the
// text shown for a failed password check.
import { cloudErrorText } from '../cloud/errors';
import { toCloudError } from '../cloud/service';

export const MIN_NEW_PASSWORD_LENGTH = 6;

/** The refusal of a new password, checked in this order before any call; null when it may be sent. */
export function passwordChangeRefusal(newPassword: string, confirmation: string): string | null {
  if (newPassword !== confirmation) return 'Les mots de passe ne correspondent pas';
  if (newPassword.length < MIN_NEW_PASSWORD_LENGTH) return 'Le mot de passe doit contenir au moins 6 caractères';
  return null;
}

// The hosted service answers a wrong password with "auth/invalid-credential" once e-mail
// enumeration protection is on (the default for new projects), "auth/wrong-password" before.
const WRONG_PASSWORD_CODES = new Set(['auth/wrong-password', 'auth/invalid-credential']);

/** `wrongPasswordText` for a refused password, else the sentence for the failure. */
export function passwordErrorText(error: unknown, wrongPasswordText: string): string {
  return WRONG_PASSWORD_CODES.has(toCloudError(error).code) ? wrongPasswordText : cloudErrorText(error);
}

// Document and collection references are plain values built from path segments; both cloud
// implementations build them here so that a path means the same thing everywhere.
import { CloudError, type CollectionQuery, type CollectionRef, type DocRef, type QueryOptions } from './service';

function splitPath(segments: string[]): string[] {
  const parts = segments.join('/').split('/');
  if (parts.some((part) => part === '')) {
    throw new CloudError('invalid-argument', `Chemin invalide: "${segments.join('/')}"`);
  }
  return parts;
}

export function docRef(segments: string[]): DocRef {
  const parts = splitPath(segments);
  if (parts.length % 2 !== 0) {
    throw new CloudError('invalid-argument', `Un document a un nombre pair de segments: "${parts.join('/')}"`);
  }
  return { type: 'document', path: parts.join('/'), id: parts[parts.length - 1] };
}

export function collectionRef(segments: string[]): CollectionRef {
  const parts = splitPath(segments);
  if (parts.length % 2 !== 1) {
    throw new CloudError('invalid-argument', `Une collection a un nombre impair de segments: "${parts.join('/')}"`);
  }
  return { type: 'collection', path: parts.join('/'), id: parts[parts.length - 1] };
}

export function collectionQuery(collection: CollectionRef, options: QueryOptions): CollectionQuery {
  return { type: 'query', collection, options: { ...options } };
}

/** The reference builders of `CloudService`: plain values, so the same for every implementation. */
export abstract class CloudRefs {
  doc(...segments: string[]): DocRef {
    return docRef(segments);
  }

  collection(...segments: string[]): CollectionRef {
    return collectionRef(segments);
  }

  query(collection: CollectionRef, options: QueryOptions): CollectionQuery {
    return collectionQuery(collection, options);
  }
}

/** The collection path that holds a document path ("users/u1/sessions/s1" → "users/u1/sessions"). */
export function parentPath(documentPath: string): string {
  return documentPath.slice(0, documentPath.lastIndexOf('/'));
}

// The light build of hls.js has the same interface as the full one but ships
// no declaration of its own.
declare module 'hls.js/light' {
  import Hls from 'hls.js';
  export default Hls;
}

// The websocket and HTTPS peer of the peer tests: a server nobody here wrote
// (npm `ws`) on loopback, with the test CA's certificate. Started with
//   node ws_peer.js <cert.pem> <key.pem>
// it prints one line "ports <json>" once every server listens, then one line
// per event the tests wait for ("close <target> <code> <reason>", "pong
// <target> <payload>", "message <target> <kind> <bytes>"; the target is the
// request's path and query, so tests tell their connections apart).
//
// Websocket paths (wss, and plain ws on the second port):
//   /trades?n=N      sends N text messages {"seq":i,...} in order
//   /fragmented      one text message in three frames
//   /echo            sends every message back as it came (text or binary)
//   /ping            pings with payload "hb" and reports the pong
//   /close?code=C&reason=R   closes with that code and reason
// Any other HTTPS request answers {"ok":true,"path":...} (the REST road).
// Raw ports: "silent" accepts and never answers, "reset" resets every
// connection, "junk" answers the first bytes with a line that is not HTTP.
'use strict';
const fs = require('fs');
const https = require('https');
const http = require('http');
const net = require('net');
const { WebSocketServer } = require('ws');

const [certFile, keyFile] = process.argv.slice(2);
const tls = { cert: fs.readFileSync(certFile), key: fs.readFileSync(keyFile) };

function say(line) {
  process.stdout.write(line + '\n');
}

function rest(req, res) {
  const body = JSON.stringify({ ok: true, path: req.url });
  res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
  res.end(body);
}

function serveSockets(server) {
  const wss = new WebSocketServer({ server, maxPayload: 64 * 1024 * 1024, perMessageDeflate: false });
  wss.on('connection', (ws, req) => {
    const url = new URL(req.url, 'http://peer');
    const path = url.pathname;
    const where = req.url;  // event lines name the whole target, query included
    ws.on('close', (code, reason) => say(`close ${where} ${code} ${reason.toString()}`));
    ws.on('pong', (data) => say(`pong ${where} ${data.toString()}`));
    ws.on('error', () => {});
    ws.on('message', (data, isBinary) => {
      say(`message ${where} ${isBinary ? 'binary' : 'text'} ${data.length}`);
      if (path === '/echo') ws.send(data, { binary: isBinary });
    });
    if (path === '/trades') {
      const n = Number(url.searchParams.get('n') || '500');
      for (let i = 1; i <= n; ++i) ws.send(JSON.stringify({ seq: i, p: '100.5', q: '0.01', T: 1700000000000 + i }));
    } else if (path === '/fragmented') {
      ws.send('{"part":', { fin: false });
      ws.send('"one', { fin: false });
      ws.send(' two"}', { fin: true });
    } else if (path === '/ping') {
      ws.ping('hb');
    } else if (path === '/close') {
      ws.close(Number(url.searchParams.get('code')), url.searchParams.get('reason') || '');
    }
  });
}

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
}

async function main() {
  const secure = https.createServer(tls, rest);
  serveSockets(secure);
  const plain = http.createServer(rest);
  serveSockets(plain);
  const silent = net.createServer((socket) => socket.on('error', () => {}));
  const reset = net.createServer((socket) => socket.resetAndDestroy());
  const junk = net.createServer((socket) => {
    socket.on('error', () => {});
    socket.once('data', () => socket.end('SSH-2.0-not-a-web-server\r\n\r\n'));
  });
  const ports = {
    wss: await listen(secure),
    ws: await listen(plain),
    silent: await listen(silent),
    reset: await listen(reset),
    junk: await listen(junk),
  };
  say('ports ' + JSON.stringify(ports));
}

process.on('SIGTERM', () => process.exit(0));
main();
